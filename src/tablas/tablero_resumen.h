#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "data/money.h"

namespace db {
class Transaction;
}

// Table "tablero_resumen" of the installation's board index (its own small database, not a
// company's): one row per company database and period.
namespace tablero_resumen {

struct Fila {
    QString base;
    QString periodo;
    QString cuit;
    QString nombre;
    qint64 empleados = 0;
    bool liquidado = false, enviado = false, pendiente = false, impresa = false, correo = false, depositado = false;
    std::optional<db::Money> importe;
    QDate vence;
    QString aviso;
    QString problema;
    QDateTime leido;
};

// The table, for a new index database.
QString esquema();
std::vector<Fila> delPeriodo(db::Transaction& tr, const QString& periodo);
std::optional<Fila> leer(db::Transaction& tr, const QString& base, const QString& periodo);
void grabar(db::Transaction& tr, const Fila& f);

}  // namespace tablero_resumen

// Counts the board reads from a company's own database.
namespace tablero_cuentas {
qint64 legajos(db::Transaction& tr);
qint64 lineasDelPeriodo(db::Transaction& tr, const QString& periodo);
}  // namespace tablero_cuentas
