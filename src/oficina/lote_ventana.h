#pragma once
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/empresas.h"
#include "oficina/lote_envio.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Enviar seleccionadas": the period of the companies ticked in the list, sent in one run
// (oficina::lote::enviarSeleccionadas) on a thread of its own, so the window keeps answering:
// an overall bar, one bar per company, and "Cancelar". The questions a sending would ask are
// asked here once, before the run.
class TFenvioSeleccionadas : public QWidget {
    Q_OBJECT
public:
    // `empresas`: the companies offered; `elegidas`: the CUITs ticked at first (all when empty).
    TFenvioSeleccionadas(QWidget* parent, std::vector<empresas::Empresa> empresas,
                         const std::vector<QString>& elegidas = {});
    ~TFenvioSeleccionadas() override;

    bool enviando() const { return hilo_.joinable(); }
    // Starts the run as "Enviar" does (the questions asked through src/modal).
    void enviar();
    void cancelar();

signals:
    void terminado();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void empieza(int fila);
    void avanza(int fila, int hecho, int total);
    void termina(int fila, const oficina::lote::ResultadoEmpresa& r);
    void alTerminar();
    std::vector<empresas::Empresa> elegidas() const;

    std::vector<empresas::Empresa> empresas_;
    std::vector<int> filasDelLote_;  // the list's row of each company of the run
    std::shared_ptr<std::atomic<bool>> cancelar_ = std::make_shared<std::atomic<bool>>(false);
    std::thread hilo_;
    int hechas_ = 0;
    std::vector<oficina::lote::ResultadoEmpresa> resultados_;

    QLineEdit* periodo_;
    QTableWidget* tabla_;
    QProgressBar* general_;
    QLabel* resumen_;
    QPushButton* botonEnviar_;
    QPushButton* botonCancelar_;
};
