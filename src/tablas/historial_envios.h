#pragma once
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "data/money.h"
#include "reglas/importes.h"

namespace db {
class Transaction;
}

// Table "historial_envios": one row per completed sending of a period, numbered 1, 2, ...
// within the period. Rows are only added, never changed.
namespace historial_envios {

struct HistorialEnvio {
    QString periodo;
    int numero = 0;
    QDateTime fecha;
    int legajos = 0;
    int lineas = 0;
    reglas::Importes sumas;  // of the lines sent
    QString archivo;         // the export file's name, without its folder
    QString sha256;          // hex digest of the export file as sent
};

// The number the next sending of the period takes.
int siguienteNumero(db::Transaction& tr, const QString& periodo);
void agregar(db::Transaction& tr, const HistorialEnvio& f);
// The sendings of a period, in their order.
std::vector<HistorialEnvio> delPeriodo(db::Transaction& tr, const QString& periodo);
// Every sending of every period.
std::vector<HistorialEnvio> todos(db::Transaction& tr);
std::optional<HistorialEnvio> buscar(db::Transaction& tr, const QString& periodo, int numero);

struct Resumen {
    QString periodo;
    int envios = 0;
    QDateTime ultimo;
};
// Per period with history: how many sendings and the time of the last.
std::vector<Resumen> resumenPorPeriodo(db::Transaction& tr);

}  // namespace historial_envios
