#pragma once
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/empresas.h"
#include "data/money.h"

namespace db {
class Database;
class Transaction;
}  // namespace db

// What the month's board knows of each company: one summary per company and period, kept in a
// small index database of the installation (<data folder>/tablero.fdb) so the board shows every
// company at once without opening 300 databases. Whatever changes a company (an import, a
// sending, a slip, a deposit) updates its summary here; the board re-reads the companies in
// the background and marks a figure it has not read again yet.
namespace tablero {

// The state of a company's period on the board, in the order the board lists them.
enum class Estado {
    SinLiquidar,
    Liquidado,
    Enviado,
    SinConfirmar,
    BoletaImpresa,
    BoletaPorCorreo,
    Depositado,
    Vencido
};
constexpr int kEstados = 8;
// "sin liquidar", "liquidado", "enviado", "sin confirmar", "boleta impresa",
// "boleta enviada por correo", "depositado", "vencido".
QString texto(Estado estado);

// What a company's database (and the program's own notes) say of one period.
struct Hechos {
    bool liquidado = false;        // the period is saved
    bool enviado = false;          // the sending completed
    bool envioPendiente = false;   // a sending was cut off in its commit and is not resolved yet
    bool boletaImpresa = false;    // the slip was printed
    bool boletaPorCorreo = false;  // the slip was e-mailed (known only to the index)
    bool depositado = false;       // the deposit day is recorded
    bool operator==(const Hechos&) const = default;
};

// The board's state: a deposit ends the month; an unresolved sending comes next (it needs the
// clerk); otherwise, past the due date the period is late whatever was done; before it, the
// furthest step done.
Estado estadoDe(const Hechos& hechos, const QDate& vence, const QDate& hoy);

// One company's period as the board shows it.
struct Resumen {
    QString base;     // the company's database as the installation's list names it: the key
    QString periodo;  // "mmaa"
    QString cuit;     // 11 digits
    QString nombre;   // Razon Social
    int empleados = 0;
    Hechos hechos;
    std::optional<db::Money> importe;  // the amount to deposit; none before the period is saved
    QDate vence;                       // the deposit's due date (the slip's rule)
    QString aviso;                     // the last outcome a batch left for this period (a refused sending's cause)
    QString problema;                  // why the company's database could not be read; empty when it was
    QDateTime leido;                   // when the figures came from the company's database

    Estado estado(const QDate& hoy) const { return estadoDe(hechos, vence, hoy); }
    // Days from `hoy` to the due date: 0 on the day, negative once late.
    int diasRestantes(const QDate& hoy) const;
    bool operator==(const Resumen&) const = default;
};

// Reads one period of a company through an open transaction on its database.
Resumen leer(db::Database& base, db::Transaction& tr, const empresas::Empresa& empresa, const QString& periodo);
// Opens the company's database, reads the period and closes it. Never throws: a database that
// is missing or cannot be read comes back with `problema` set.
Resumen leerEmpresa(const empresas::Empresa& empresa, const QString& periodo);

// The index database. Thread-safe: batches update it from their workers while the board reads.
class Indice : public QObject {
    Q_OBJECT
public:
    // Opens `archivo`, creating it (and its table) when it is missing. Throws db::DbError.
    explicit Indice(const QString& archivo);
    ~Indice() override;

    const QString& archivo() const { return archivo_; }

    // Every summary kept for the period.
    std::vector<Resumen> delPeriodo(const QString& periodo);
    std::optional<Resumen> buscar(const QString& base, const QString& periodo);

    // Keeps what was just read from the company's database. The index's own notes stay: the
    // e-mailed slip while the period is still sent and not deposited, and the batch's outcome.
    void guardarLectura(const Resumen& leido);
    // The period's slip went out by e-mail (no company table records it).
    void anotarBoletaPorCorreo(const QString& base, const QString& periodo);
    // The outcome of a batch for this period ("" clears it).
    void anotarAviso(const QString& base, const QString& periodo, const QString& aviso);

signals:
    // A summary changed (emitted from the thread that changed it; connect queued for windows).
    void cambio(const QString& base, const QString& periodo);

private:
    void anotar(const QString& base, const QString& periodo, const std::function<void(Resumen&)>& nota);

    QString archivo_;
    std::unique_ptr<db::Database> db_;
    std::mutex mutex_;
};

// The installation's index (<folder of Settings::current().localDatabase>/tablero.fdb), opened
// at first use; nullptr when it cannot be opened (the board then reads every company).
Indice* indice();
// Whether indice() answers at once: the index is open, or its file is there to open. A window
// does not wait for the index's first creation (a second or so): it asks this first.
bool indiceListo();
// Makes `archivo` the index `indice()` returns (tests, or an installation elsewhere).
void usarIndice(const QString& archivo);
// Waits for the board's background reads and lookups still running (they use the index and
// the companies' databases).
void esperarLecturas();
// Closes the installation's index (tests, before they drop its folder), once the background
// reads that use it are done.
void cerrarIndice();

// After an action changed a company (import, saving, sending, slip, deposit): re-reads the
// period from the company's database into the installation's index. Never throws; without an
// index it does nothing. The second form reads through the caller's own connection.
void actualizar(const empresas::Empresa& empresa, const QString& periodo);
void actualizar(const empresas::Empresa& empresa, db::Database& base, db::Transaction& tr, const QString& periodo);
// The slip of the period was e-mailed.
void boletaPorCorreo(const empresas::Empresa& empresa, const QString& periodo);
// A batch's outcome for the period (for instance the cause of a refused sending; "" clears it).
void aviso(const empresas::Empresa& empresa, const QString& periodo, const QString& texto);

}  // namespace tablero
