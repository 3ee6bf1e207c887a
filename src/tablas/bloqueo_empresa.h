#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Database;
class Transaction;
}  // namespace db

// Table "bloqueo_empresa" of a company database on the office's server: which workstation has
// the company open. Row 1 is the lock itself, held by a transaction kept while the company is
// open (the server drops it with the workstation's connection); row 2 names its holder.
namespace tablas::bloqueo_empresa {

struct Fila {
    int fila = 0;
    QString usuario;
    QString equipo;
    QDateTime desde;
};

inline constexpr int kFilaBloqueo = 1;
inline constexpr int kFilaDueno = 2;

// Creates the table and its two rows when missing, each step in a transaction of its own
// (another workstation creating them at the same moment is no error).
void crearSiFalta(db::Database& base);

// Locks row 1 in `tr` (a nowait transaction). Throws db::DbError; a lock held by another
// connection fails at once with the conflict codes of db::CausaError::DatosEnUso.
void bloquear(db::Transaction& tr);

// Writes the holder's row.
void anotarDueno(db::Transaction& tr, const Fila& dueno);
// The holder's row as last committed; nothing before anyone held the lock.
std::optional<Fila> leerDueno(db::Transaction& tr);

}  // namespace tablas::bloqueo_empresa
