#pragma once
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/batch.h"
#include "data/paquete.h"
#include "norvalia/norvalia_store.h"

namespace db {
class DbError;
}  // namespace db

// The union store's requests of a whole sending, each a prepared EXECUTE BLOCK: one that
// reads what the sending decides from (registering a new company on the way) and one that
// writes many rows at a time, packed into large parameters (db::Paquete). The rows the
// server ends with are those of the statements each row has on its own.
namespace norvalia {

// Parameters of packed rows in one request: about a megabyte, which Firebird 3 takes whole.
constexpr int kParametrosPorPedido = 32;

// ---- What the sending reads before the clerk's question.

enum class EstadoEmpresa {
    Encontrada,   // registered before: its row stays locked until the sending ends
    Registrada,   // registered now, with the next free code
    SinRegistrar  // not there, and the server has no unique key on the CUIT: reserve the table first
};

struct LecturaEnvio {
    EstadoEmpresa estado = EstadoEmpresa::SinRegistrar;
    qint64 codigo = 0;
    qint64 inspeccion = 0;
    bool hayLineasDelPeriodo = false;
    QSet<int> noAfiliados;  // record numbers the server says are not members (inspeccion 1 only)
};

QString textoLectura();

// The reading request, prepared once. leer(): finds the company by its trimmed CUIT and
// locks its row, or registers the local company (as stored) with the next free code; says
// whether the server holds lines of the period and, for a company with "inspeccion" = 1,
// which of its records are not members. `registrarSinClave` registers a missing company even
// without a unique key on the CUIT (for a transaction that reserved the company table).
// A new company takes the next free code, and never one below `desde`: the code an earlier
// attempt met held by another registration not yet committed is passed over.
class LecturaParaEnvio {
public:
    explicit LecturaParaEnvio(Transaccion& tr);
    ~LecturaParaEnvio();
    LecturaEnvio leer(const tablas::Empresa& empresa, const QString& periodo, bool registrarSinClave, qint64 desde = 0);

private:
    std::unique_ptr<Sentencia> st_;
};

// A refused registration whose clash was on the company's code (a registration of another
// company, not yet committed, holds it), not on its CUIT (another sending registers the same
// company now) nor on a locked row: the code it met.
std::optional<qint64> choqueDeCodigo(const db::DbError& e);

// Where a registration tries after its `choques`-th clash, met on code `tomado`. The first
// time, the next code. Registrations that clash together would then go on clashing in step,
// each new code again for all but one; so each later time the company moves on by a share of a
// span that doubles (up to 64), chosen by its CUIT, and most of them part at once. A code
// passed over stays free only when no other registration takes it.
qint64 siguienteCodigo(qint64 tomado, int choques, const QString& cuit);

// The retries of one registration that meets codes held by other companies' registrations:
// each attempt starts from siguienteCodigo() of the code met, while the time given lasts
// (counted from the first attempt; zero or less: a minute).
class ReintentosDeCodigo {
public:
    ReintentosDeCodigo(QString cuit, std::chrono::milliseconds plazo);
    // After a refused reading: true when it met a held code, and then desde() moves past it.
    bool tras(const db::DbError& e);
    // The code the next attempt starts from (0: any).
    qint64 desde() const { return desde_; }
    // The time for the registration has passed.
    bool vencido() const { return std::chrono::steady_clock::now() >= limite_; }

private:
    QString cuit_;
    std::chrono::steady_clock::time_point limite_;
    int choques_ = 0;
    qint64 desde_ = 0;
};

// ---- What the sending writes after it.

struct ValoresComunes {
    qint64 empresa = 0;
    QString periodo;
    QDate hoy;
    QString actualizacion;  // "Importacion " + the day
};

// The rows of one request: employees first, then lines, in the order given.
struct Pedido {
    db::Paquete paquete;
    size_t primerLegajo = 0, legajos = 0;
    size_t primeraLinea = 0, lineas = 0;
};

std::vector<db::BatchValue> valoresLegajo(const LegajoServidor& l);
std::vector<db::BatchValue> valoresLinea(const tablas::LineaLiquidacion& q);

// The requests for every employee and every line: each as full as kParametrosPorPedido
// parameters allow; at least one, empty when there is nothing to send.
std::vector<Pedido> armarPedidos(std::span<const LegajoServidor> legajos,
                                 std::span<const tablas::LineaLiquidacion> lineas);

QString textoEscritura();

// The writing request, prepared once. escribir(): deletes the period's earlier lines first
// when asked, then writes the request's rows, then, when given, the log row. Returns the
// server's transaction number when the log row was written (0 otherwise).
class EscrituraPaquetes {
public:
    explicit EscrituraPaquetes(Transaccion& tr);
    ~EscrituraPaquetes();
    void preparar();
    qint64 escribir(const Pedido& pedido, const ValoresComunes& comunes, bool borrarAnteriores,
                    const std::optional<Registro>& registro);

private:
    std::unique_ptr<Sentencia> st_;
};

}  // namespace norvalia
