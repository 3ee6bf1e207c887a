#pragma once
#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "reglas/resultado_envio.h"
#include "historial/historial.h"

namespace db {
class Transaction;
}

// The history's data work, on the caller's local transaction (never committed here).
namespace historial {

// Keeps a completed sending: its row, numbered after the period's earlier ones, and its lines
// with each employee's name and member flag as sent. Runs in the transaction that marks the
// period as sent, before its commit. Returns the line for the success message (notaDeSaldo).
QString guardarEnvio(db::Transaction& tr, const QString& periodo, const QDateTime& fecha,
                     const envio::ResultadoEnvio& r, const std::vector<tablas::Legajo>& legajos,
                     const std::vector<tablas::LineaLiquidacion>& lineas, const QString& sha256);

// A slip printed for the period's last sending: the whole amount, or the complementary
// difference. A period without history (sent before it was kept) records nothing.
void anotarBoleta(db::Transaction& tr, const QString& periodo, std::optional<db::Money> complementaria);

// The period's last sending against the earlier one with a printed slip.
std::optional<Saldo> saldoDelPeriodo(db::Transaction& tr, const QString& periodo);

// The sendings of a period, in their order; per period with history, its count and last time.
std::vector<historial_envios::HistorialEnvio> enviosDelPeriodo(db::Transaction& tr, const QString& periodo);
std::map<QString, historial_envios::Resumen> resumenPorPeriodo(db::Transaction& tr);
// What changed from one sending of the period to another.
std::vector<Cambio> compararEnvios(db::Transaction& tr, const QString& periodo, int anterior, int nuevo);

// The certificate's rows for one CUIL (11 digits).
std::vector<RenglonConstancia> constanciaDe(db::Transaction& tr, const QString& cuil);

}  // namespace historial
