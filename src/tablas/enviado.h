#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "data/money.h"

namespace db {
class Transaction;
}

namespace tablas {

// The row of a settled period in "enviado", in the table's column order.
struct Enviado {
    QString periodo;  // "mmaa"
    QDate fecha_liq;
    std::optional<db::Money> importe;  // the deposit amount the worksheet saved
    std::optional<qint64> enviado;
    QDate fecha_envio;
    std::optional<qint64> impresion, depositado;
};

namespace enviado {

// The period's row; nothing when the period was never settled.
std::optional<Enviado> leer(db::Transaction& tx, const QString& periodo);
// Every period in descending order of its text ("mmaa": by month first, then by year).
std::vector<Enviado> todosPorTextoDescendente(db::Transaction& tx);
// The period is sent, on the day given.
void marcarEnviado(db::Transaction& tx, const QString& periodo, const QDate& fecha);
// The period's deposit slip was printed.
void marcarImpresa(db::Transaction& tx, const QString& periodo);

// The greatest period as a number ("1218" before "0119"); nothing when no period is saved.
std::optional<Enviado> ultimoPorNumero(db::Transaction& tx);
// Every period, the latest sending first; periods sent the same day by period, latest first.
std::vector<Enviado> porEnvioDescendente(db::Transaction& tx);
// A period just saved: not sent, its slip not printed, not deposited.
void agregarLiquidado(db::Transaction& tx, const QString& periodo, const QDate& fechaLiq, db::Money importe);
void borrar(db::Transaction& tx, const QString& periodo);
// Each period given gets its amount.
void cambiarImportes(db::Transaction& tx, const std::vector<std::pair<QString, db::Money>>& importes);
}  // namespace enviado
}  // namespace tablas

// The search dialog's list of unsent periods.
namespace tablas {
struct Listado;
namespace enviado {
// Period, settlement date and amount of every period not sent yet, oldest settlement first.
Listado sinEnviar(db::Transaction& tx);
}  // namespace enviado
}  // namespace tablas
