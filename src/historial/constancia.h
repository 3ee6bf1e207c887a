#pragma once
#include <QString>

#include "report/tabla.h"

class QWidget;
namespace db {
class Transaction;
}

// "Constancia de aportes...": every period the history holds for one employee, with the
// salary, member flag, dues and contribution as last sent, the sending's date and whether
// its slip was printed; settled periods never sent are listed as "no enviado". Built on the
// history only, so its figures are exactly what the union received.
namespace constancia {

report::Tabla documento(db::Transaction& tr, const QString& cuil, const QString& nombre);

// The menu's road: the employee picked with the search dialog, then the print preview (which
// prints and saves the PDF).
void mostrar(QWidget* parent);

}  // namespace constancia
