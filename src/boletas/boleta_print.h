#pragma once
#include <QString>
#include <optional>

#include "data/money.h"

class QWidget;
namespace db {
class Transaction;
}

// The deposit slip from the send window: builds the slip record of `periodo` ("mmaa")
// from the local company row, runs "boleta.rep" with its preview, then marks the
// period as printed ("impresion" = 1) and commits.
//
// `importe` is the deposit amount of the last completed sending (the send window's
// `impb`); without it the period's own amount in "enviado" is printed.
// `transaction` is the window's local transaction (texporta); without it a
// transaction of its own on the local connection is used.
// Returns true when the slip was run and the period marked; false (after telling the
// user) when there is no company row or the report could not be run. Database errors
// are thrown as db::DbError after rolling back.
bool imprimirBoleta(QWidget* parent, const QString& periodo, std::optional<db::Money> importe = std::nullopt,
                    db::Transaction* transaction = nullptr);

namespace boleta {
struct Boleta;
}

// Runs "boleta.rep" for `b` and, when it ran, marks `periodo` as printed on `tr`, which the
// caller then commits (shared by both slip windows). A slip without a bar code tells why on
// screen first. False when the report could not run: nothing is marked.
bool imprimirYMarcar(QWidget* parent, db::Transaction& tr, const boleta::Boleta& b, const QString& periodo);

// The message shown when the local company row is missing.
QString faltaEmpresaTexto();
