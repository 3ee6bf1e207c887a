#pragma once
#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace db {
class Database;
class Transaction;
}  // namespace db

// Table "bloqueo_empresa" of a company database on the office's server: which workstation has
// the company open. Row 1 is the lock itself, held by a transaction kept while the company is
// open (the server drops it with the workstation's connection); row 2 names its holder, the
// mark its connections carry ("puesto") and the server's time of its last sign of life
// ("renovado"), which the holder renews while it works.
namespace tablas::bloqueo_empresa {

struct BloqueoEmpresa {
    int fila = 0;
    QString usuario;
    QString equipo;
    QDateTime desde;
    QString puesto;
    // Milliseconds since the holder's last renewal, by the server's clock; nothing from a
    // holder that never renews (an earlier version of the program).
    std::optional<qint64> silencioMs;
};

inline constexpr int kFilaBloqueo = 1;
inline constexpr int kFilaDueno = 2;

// Creates the table, its columns and its two rows when missing, each step in a transaction
// of its own, and checks the result: another workstation making them at the same moment is
// waited for (up to `espera`), never an error. Throws db::DbError when they cannot be made.
void crearSiFalta(db::Database& base, std::chrono::milliseconds espera = std::chrono::seconds(15));

// Locks row 1 in `tr` (a nowait transaction). Throws db::DbError; a lock held by another
// connection fails at once with the conflict codes of db::CausaError::DatosEnUso.
void bloquear(db::Transaction& tr);

// Writes the holder's row, its renewal at the server's time.
void anotarDueno(db::Transaction& tr, const BloqueoEmpresa& dueno);
// The holder's row as last committed; nothing before anyone held the lock.
std::optional<BloqueoEmpresa> leerDueno(db::Transaction& tr);
// Renews the holder's sign of life; false when the row names another holder.
bool renovar(db::Transaction& tr, const QString& puesto);

// Marks the connection of `tr` as one of the workstation `puesto`.
void marcarConexion(db::Transaction& tr, const QString& puesto);
// Ends the server connections marked `puesto` (other than the caller's own) and tells how many;
// with `silencioMinimoMs`, only while the holder's row still names that mark and has been
// silent that long. Connections of another server user end only for the owner of the database or an
// administrator.
int cerrarConexiones(db::Transaction& tr, const QString& puesto, std::optional<qint64> silencioMinimoMs);

}  // namespace tablas::bloqueo_empresa
