#pragma once
#include <QWidget>

#include "data/money.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "envio/envio.h"
#include "norvalia/norvalia_conexion.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The send window: a settled period is checked and sent to the union's server. The sending
// reports to it and asks it as its Interlocutor.
class TFexporta : public QWidget, private envio::Interlocutor {
    Q_OBJECT
public:
    explicit TFexporta(QWidget* parent = nullptr);
    ~TFexporta() override;

    // False when the union's server could not be reached at creation: the window has told
    // the user and closes itself as soon as control returns to the event loop.
    bool conectado() const { return conectado_; }
    // The deposit amount of the last completed sending (0 after one that did not complete).
    db::Money importeBoleta() const { return impb_; }

    QLabel* Label1 = nullptr;
    QLineEdit* periodo = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;        // "Procesar"
    QPushButton* Button2 = nullptr;        // "Imprimir Boleta"
    QProgressBar* ProgressBar1 = nullptr;  // employees and lines sent, of the total, during a sending
    QPushButton* Button3 = nullptr;        // "Cancelar": stops a sending between two blocks of rows
    bool enviando() const { return enviando_; }
    QLineEdit* impb = nullptr;  // hidden: shows importeBoleta()

    db::Transaction texporta;
    norvalia::Conexion conexionNorvalia;
    norvalia::Transaccion Tnorvalia;

public slots:
    void FormCreate();
    void periodoDblClick();
    void periodoExit();
    void Button1Click();
    void Button2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void progreso(const QString& linea) override;
    void mensaje(const QString& texto) override;
    bool sobrescribir() override;
    bool avance(int legajos, int totalLegajos, int lineas, int totalLineas) override;
    void confirmando() override;

    void volverAlPeriodo();
    void setImpb(db::Money valor);
    void agregarProgreso(const QString& linea);
    void cerrarPorFaltaDeConexion();

    // A click on "Procesar" that left the box whose "Si" already sent the period.
    enum class ClicProcesar { Ninguno, Pendiente, Recibido };
    ClicProcesar clicProcesar_ = ClicProcesar::Ninguno;
    bool saliendoPorClicEnProcesar_ = false;
    bool conectado_ = false;
    bool cerrando_ = false;
    bool enviando_ = false;
    bool cancelar_ = false;
    db::Money impb_;
};
