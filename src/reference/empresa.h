#pragma once
#include <QWidget>

#include "data/statement.h"
#include "data/transaction.h"
#include "widgets/cambios.h"

class QLineEdit;
class QPushButton;
namespace widgets {
class MaskEdit;
}

// The employer's own data: the single row of "empresa".
class TFempresas : public QWidget {
    Q_OBJECT
public:
    explicit TFempresas(QWidget* parent = nullptr);
    ~TFempresas() override;

    widgets::MaskEdit* DBEdit8;  // C.U.I.T.
    QLineEdit* DBEdit2;          // Nombre
    QLineEdit* DBEdit3;          // Domicilio
    QLineEdit* DBEdit4;          // Localidad (code)
    QLineEdit* DBEdit6;          // Telefono
    QLineEdit* DBEdit7;          // E-Mail
    QLineEdit* Edit1;            // locality name
    QPushButton* Button1;        // Salir
    QPushButton* Button2;        // Grabar

    db::Transaction tempresa;

public slots:
    void FormCreate();
    void DBEdit4Exit();
    void DBEdit4DblClick();
    void Button2Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool buscarLocalidad();  // false when the code is not in "localidad"
    bool cargando_ = false;
    bool avisoPendiente_ = false;
    widgets::CambiosSinGrabar cambios_{this};
};
