#pragma once
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "data/batch.h"
#include "data/money.h"
#include "data/paquete.h"
#include "union/exportfile.h"

namespace db {
class DbError;
class Statement;
}  // namespace db

// The sending's requests to the union's server, each a prepared EXECUTE BLOCK: one that
// reads what the sending decides from (registering a new company on the way) and one that
// writes many rows at a time, packed into large parameters (db::Paquete). The rows the
// server ends with are those of the statements each row had on its own.
namespace envio::lotes {

// The server's statements of one row, as the union's tables take them.
extern const QString kFilaLegajo;
extern const QString kFilaLinea;
extern const QString kBorrarLineas;
extern const QString kFilaRegistro;
extern const QString kFilaEmpresa;
std::vector<db::BlockColumn> columnasLegajo();
std::vector<db::BlockColumn> columnasLinea();
std::vector<db::BlockColumn> columnasRegistro();

// Parameters of packed rows in one request: about a megabyte, taken whole by Firebird 3.
constexpr int kParametrosPorPedido = 32;
// Codes tried one after another, in the same request, when a new company's code is taken by
// a registration not yet committed.
constexpr int kCodigosPorIntento = 16;

// ---- What the sending reads before the clerk's question.

// The local company, as the registration writes it.
struct EmpresaLocal {
    QString cuit;                                                         // trimmed: how the server's row is found
    QString nombre, domicilio, localidad, telefono, email, cuitGuardado;  // as stored
};

enum class EstadoEmpresa {
    Encontrada,   // registered before: its row is locked until the sending ends
    Registrada,   // registered now, with the next free code
    SinRegistrar  // not there, and the server has no unique key on the CUIT: reserve the table first
};

struct LecturaServidor {
    EstadoEmpresa estado = EstadoEmpresa::SinRegistrar;
    qint64 codigo = 0;
    qint64 inspeccion = 0;
    bool hayLineasDelPeriodo = false;
    QSet<int> noAfiliados;  // record numbers the server says are not members (inspeccion 1 only)
};

QString textoLectura();
// Runs the prepared reading block. `registrarSinClave`: register a missing company even
// without a unique key on the CUIT (the transaction reserves the company table).
LecturaServidor leerServidor(db::Statement& lectura, const EmpresaLocal& empresa, const QString& periodo,
                             bool registrarSinClave);

// A refused registration: whether the clash was on the CUIT (another sending of the same
// company registers it now) rather than on the code (another company took it meanwhile).
bool choqueDeCuit(const db::DbError& e);

// ---- What the sending writes after it.

struct ValoresComunes {
    qint64 empresa = 0;
    QString periodo;
    QDate hoy;
    QString actualizacion;  // "Importacion " + the day
};

struct FilaRegistro {
    QString cuit, periodoConBarra;
    QDateTime fecha;
    db::Money sueldos, cuotas, contribuciones, servicios, ajustes;
};

// The rows of one request: employees first, then lines, in the order given.
struct Pedido {
    db::Paquete paquete;
    size_t primerLegajo = 0, legajos = 0;
    size_t primeraLinea = 0, lineas = 0;
};

std::vector<db::BatchValue> valoresLegajo(const LegajoLocal& l, int numero);
std::vector<db::BatchValue> valoresLinea(const LineaLiquidacion& q);

// The requests for every employee (with its record number) and every line: each as full as
// kParametrosPorPedido parameters allow; at least one, empty when there is nothing to send.
std::vector<Pedido> armarPedidos(const std::vector<LegajoLocal>& legajos, const std::vector<int>& numeros,
                                 const std::vector<LineaLiquidacion>& lineas);

QString textoEscritura();
// Runs the prepared writing block for one request: deletes the period's earlier lines first
// when asked, then writes its rows, then, when given, the log row. Returns the server's
// transaction number when the log row was written (0 otherwise).
qint64 escribir(db::Statement& escritura, const Pedido& pedido, const ValoresComunes& comunes, bool borrarAnteriores,
                const std::optional<FilaRegistro>& registro);

}  // namespace envio::lotes
