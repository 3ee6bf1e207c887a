#pragma once
#include <QWidget>
#include <optional>

#include "data/transaction.h"
#include "widgets/cambios.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace widgets {
class DateBox;
class ListCombo;
class MaskEdit;
class NumberBox;
}  // namespace widgets
namespace tablas {
struct LegajoConCiudad;
}

// One employee record ("legajo") at a time, identified by its CUIL.
class TFlegajos : public QWidget {
    Q_OBJECT
public:
    explicit TFlegajos(QWidget* parent = nullptr);
    ~TFlegajos() override;

    widgets::MaskEdit* cuil;
    QCheckBox* afiliado;
    widgets::NumberBox* nroafiliado;
    QLineEdit* nombre;
    QLineEdit* tipo_dni;
    QLineEdit* nro_dni;
    widgets::DateBox* nacimiento;
    QLineEdit* localidad;
    QLineEdit* Edit11;
    QLineEdit* domicilio;
    QLineEdit* telefono;
    widgets::ListCombo* categoria;
    QLineEdit* celular;
    widgets::DateBox* fecha_baja;
    widgets::ListCombo* motivo_baja;
    QLineEdit* email;
    QLineEdit* cbu;
    widgets::DateBox* fecha_inicio;
    QLineEdit* edificio;
    QLineEdit* convenio;
    QLineEdit* domlab;
    QLineEdit* tellab;
    QLineEdit* loclab;
    QLineEdit* maillab;

    QPushButton* Button3;  // Nuevo Legajo
    QPushButton* Button4;  // Grabar Legajo
    QPushButton* Button5;  // Borrar Legajo
    QPushButton* Button6;  // Imprimir Legajo (hidden)
    QPushButton* Button1;  // Buscar Legajo
    QPushButton* Button2;  // Salir

    db::Transaction Tlegajo;

public slots:
    void legajoExit();
    void Button1Click();
    void localidadDblClick();
    void localidadExit();
    void limpiarcampos();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buscarLegajo();
    void llenarDesdeRegistro(const tablas::LegajoConCiudad& registro);
    QString cuilGuardado_;  // the CUIL field's text kept while the fields are cleared
    // The key of the record on screen, once looked up: leaving the CUIL field with that same
    // key again looks nothing up, so what was typed since stays.
    std::optional<QString> cuilBuscado_;
    widgets::CambiosSinGrabar cambios_{this};
};
