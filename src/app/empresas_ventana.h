#pragma once
#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

#include "core/empresa_abierta.h"

class QPushButton;
class QTableWidget;
namespace widgets {
class MaskEdit;
}

// "Empresas": every company of the installation with the state of its deposits; opens one,
// adds a new one or forgets one. Modal; the choice is read after it closes.
class TFelegirEmpresa : public QDialog {
    Q_OBJECT
public:
    enum Columna { cCuit, cNombre, cLiquidado, cEnviado, cFechaEnvio, cBoleta, cVence, cEstado, cColumnas };

    explicit TFelegirEmpresa(QWidget* parent = nullptr, const QDate& hoy = QDate::currentDate());

    std::optional<empresa_abierta::Cambio> eleccion() const { return eleccion_; }

    QTableWidget* tabla = nullptr;
    widgets::MaskEdit* cuitNueva = nullptr;
    QPushButton* Abrir = nullptr;
    QPushButton* Nueva = nullptr;
    QPushButton* Quitar = nullptr;
    QPushButton* Tablero = nullptr;

public slots:
    void AbrirClick();
    void NuevaClick();
    void QuitarClick();
    void TableroClick();

private:
    void cargar();

    QDate hoy_;
    QString carpetaDatos_;
    std::optional<empresa_abierta::Cambio> eleccion_;
};

// Where a new company's folder goes: beside the installation's own database.
QString carpetaDeEmpresasNuevas();
// "Nueva empresa" for the CUIT shown ("30-71234567-9"): asks about a wrong check digit, refuses
// a CUIT already listed, creates the database (or takes back a forgotten one) and adds it to
// the list. Its position in the list, or nothing when it was not added (the user was told).
std::optional<int> agregarEmpresaNueva(QWidget* parent, const QString& mostrado, const QString& carpetaDatos);

// Shows the chooser; the company chosen, or nothing when it was closed without one.
std::optional<empresa_abierta::Cambio> elegirEmpresa(QWidget* parent);
// Shows the chooser and returns at once (see modal::abrir); `alElegir` gets the company chosen
// when it closes with one.
void abrirEleccionDeEmpresa(QWidget* parent, std::function<void(const empresa_abierta::Cambio&)> alElegir);
