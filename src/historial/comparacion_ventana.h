#pragma once
#include <QDialog>

#include "report/tabla.h"
#include "historial/historial.h"

class QPushButton;
namespace memtable {
class Grid;
}
namespace db {
class Transaction;
}

// What changed from one sending of a period to a later one, per CUIL, with the difference in
// the deposit amount last; "Imprimir" shows it in the print preview, which also saves a PDF.
class TFcomparacion : public QDialog {
    Q_OBJECT
public:
    TFcomparacion(db::Transaction& tr, const QString& periodo, int anterior, int nuevo, QWidget* parent = nullptr);

    memtable::Grid* grilla = nullptr;
    QPushButton* imprimir = nullptr;
    QPushButton* salir = nullptr;
    const report::Tabla& documento() const { return documento_; }

    // The printed comparison: company, period and the two sendings over the table.
    static report::Tabla armar(const QString& razon, const QString& cuit, const QString& periodo, int anterior,
                               int nuevo, const std::vector<historial::Cambio>& cambios);

private:
    report::Tabla documento_;
};
