#pragma once
#include <QString>
#include <optional>

namespace db {
class Transaction;
}

namespace tablas::localidad {

// The locality's name, nothing when no locality has that code.
std::optional<QString> nombre(db::Transaction& tx, const QString& codigo);

}  // namespace tablas::localidad
