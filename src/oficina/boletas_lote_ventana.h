#pragma once
#include <QDate>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/empresas.h"
#include "oficina/boletas_lote.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Boletas seleccionadas": the companies with a mark each (those the board chose come marked),
// the period, and the slips into a folder or by e-mail. The work is in boletas_lote.
class TFboletasLote : public QWidget {
    Q_OBJECT
public:
    // Told of each company whose slip of the period was made and handed over.
    using AlTerminar = std::function<void(const empresas::Empresa&, const QString& periodo, oficina::EntregaBoleta)>;

    // `marcadas`: positions in `todas` that come marked (all when empty).
    TFboletasLote(std::vector<empresas::Empresa> todas, std::vector<int> marcadas, AlTerminar alTerminar,
                  QWidget* parent = nullptr, const QDate& hoy = QDate::currentDate());

    // The marked companies.
    std::vector<empresas::Empresa> elegidas() const;
    void generar(oficina::EntregaBoleta entrega, const QString& carpeta);

    QLineEdit* periodo = nullptr;
    QListWidget* lista = nullptr;
    QPlainTextEdit* resultado = nullptr;
    QPushButton* EnCarpeta = nullptr;
    QPushButton* PorCorreo = nullptr;
    QPushButton* Salir = nullptr;

public slots:
    void EnCarpetaClick();
    void PorCorreoClick();

private:
    std::vector<empresas::Empresa> empresas_;
    AlTerminar alTerminar_;
};
