/*
 * Declares the concepts window; its widgets and Tconcepto are public members, and each slot
 * handles one field exit or button.
 */
#pragma once
#include <QWidget>

#include "data/statement.h"
#include "data/transaction.h"

class QCheckBox;
class QLineEdit;
class QToolButton;
namespace widgets {
class NumberBox;
}

// The withholding concepts: code, name, percentage and whether they apply to members.
class TFconceptos : public QWidget {
    Q_OBJECT
public:
    explicit TFconceptos(QWidget* parent = nullptr);
    ~TFconceptos() override;

    QLineEdit* codigo;
    QToolButton* buscar;
    QLineEdit* nombre;
    widgets::NumberBox* importe;
    QCheckBox* CheckBox1;
    QToolButton* nuevo;
    QToolButton* grabar;
    QToolButton* Borrar;
    QToolButton* SpeedButton3;

    // The window's own transaction, passed by reference to each DatosConceptos it creates.
    db::Transaction Tconcepto;

public slots:
    void codigoExit();
    void buscarClick();
    void grabarClick();
    void BorrarClick();
    void nuevoClick();
    void limpiar();
    void SpeedButton3Click();
};
