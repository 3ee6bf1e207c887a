#pragma once
#include <QSet>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <memory>
#include <vector>

#include "data/execute_block.h"
#include "union/exportfile.h"

namespace db {
class Database;
class Statement;
class Transaction;
}  // namespace db

// The sending's data side: the local rows it reads, the server's membership records it
// checks, and the statements that write many rows in one round trip.
namespace envio {

// One row of the local tables, read from the current row of a select on them.
LegajoLocal leerLegajoLocal(const db::Statement& st);
LineaLiquidacion leerLineaLiquidacion(const db::Statement& st);

// Every local employee, in the order the database returns them ("select * from legajos"),
// and every local settlement line of the period; the statement is closed afterwards.
std::vector<LegajoLocal> leerLegajosLocales(db::Statement& sqlexporta);
std::vector<LineaLiquidacion> leerLiquidacionLocal(db::Statement& sqlexporta, const QString& periodo);

// What the local database says of a period before it is sent: not settled, settled, or
// settled and already sent. Reads through the send window's own statement and leaves its
// transaction as it was (the caller ends it).
enum class EstadoLocalPeriodo { NoLiquidado, Liquidado, Enviado };
EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, db::Statement& sqlexporta, const QString& periodo);

// The company's record numbers whose server row says "not a member" (afiliado 0 or none),
// all read in one query.
QSet<int> legajosNoAfiliados(db::Database& servidor, db::Transaction& tr, qint64 empresa);

// Whether the server's company table has a unique key on the CUIT alone: then two
// registrations of one company cannot both succeed.
bool cuitUnicoEnServidor(db::Database& servidor, db::Transaction& tr);

// A parameter of a block: its name and its SQL type.
using ColumnaBloque = db::BlockColumn;

// One statement repeated for many rows inside a prepared EXECUTE BLOCK (db::ExecuteBlock),
// so that a whole block of rows costs one round trip. The values travel as parameters, never
// inside the text. The row's statement refers to its common and per-row parameters alike as
// :name; they are set by name on the statement of para(): the common ones as "name", row k's
// as filaParam("name", k).
class SentenciaEnBloques {
public:
    SentenciaEnBloques(db::Database& db, db::Transaction& tr, std::vector<ColumnaBloque> comunes,
                       std::vector<ColumnaBloque> porFila, const QString& sentenciaFila, int filasPorBloque);
    ~SentenciaEnBloques();
    SentenciaEnBloques(const SentenciaEnBloques&) = delete;
    SentenciaEnBloques& operator=(const SentenciaEnBloques&) = delete;

    int filasPorBloque() const { return filasPorBloque_; }
    // The statement for 1..filasPorBloque() rows, prepared on first use and kept.
    db::Statement& para(int filas);
    static QString filaParam(const QString& nombre, int fila) { return db::ExecuteBlock::rowParameter(nombre, fila); }
    QString texto(int filas) const { return bloque_.sql(filas); }

private:
    db::Database& db_;
    db::Transaction& tr_;
    db::ExecuteBlock bloque_;
    int filasPorBloque_;
    std::map<int, std::unique_ptr<db::Statement>> sentencias_;
};

// Watches the server's answers from a thread of its own: once armed, unless armed again or
// disarmed within the time given, it calls alVencer (which breaks the connection off, so
// that the waiting request fails) and says vencido() from then on.
class Vigia {
public:
    Vigia(std::chrono::milliseconds plazo, std::function<void()> alVencer);
    ~Vigia();
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;

    void armar();     // counts the time from now (a zero time never expires)
    void desarmar();  // while the user answers a question, nothing is waited for
    bool vencido() const { return vencido_; }

private:
    void correr();

    std::chrono::milliseconds plazo_;
    std::function<void()> alVencer_;
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<std::chrono::steady_clock::time_point> limite_;
    bool terminar_ = false;
    std::atomic<bool> vencido_{false};
    std::thread hilo_;
};

// What the server says of a sending whose commit answer was lost.
enum class EstadoEnServidor { Recibido, NoRecibido, Desconocido };

// Asks the server, on a new connection to the same database, whether the sending's
// transaction (its number on the server, `transaccion`) committed: its log row, which only
// that transaction wrote, is there. Not received only once that transaction has ended on the
// server without it; it tries again until `plazo` has passed, and then says it cannot tell.
EstadoEnServidor buscarEnvioEnServidor(const db::Database& servidor, qint64 transaccion, const QString& cuit,
                                       std::chrono::milliseconds plazo);

// Rows per block. Firebird 3 allows at most 255 contexts in one request: an "update or
// insert" takes three (the search, the update and the insert), an insert one. Each block
// is one round trip, which on a real link costs far more than its size: the blocks are as
// large as the contexts allow. Their input messages (about 1.7 KB an employee, with texts
// declared in UTF8, and 100 bytes a line) are taken by Firebird 3 at these sizes.
constexpr int kLegajosPorBloque = 85;
constexpr int kLineasPorBloque = 250;

}  // namespace envio
