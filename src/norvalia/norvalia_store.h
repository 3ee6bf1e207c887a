#pragma once
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "data/execute_block.h"
#include "data/money.h"
#include "norvalia/norvalia_conexion.h"
#include "reglas/importes.h"

namespace tablas {
struct Empresa;
struct Legajo;
struct LineaLiquidacion;
}  // namespace tablas

// The union server's tables as the sending uses them: every statement the sending sends to
// the union is here, with its text and column order as the union's server takes them. (The
// start-up's version check reads the union's "kernel" table on its own connection.)
namespace norvalia {

// The statements of one row of the union's tables, and the types of their values as a block
// declares them: those of the local columns the values come from, so that a block never
// refuses what one row took.
extern const QString kFilaLegajo;
extern const QString kFilaLinea;
std::vector<db::BlockColumn> columnasLegajo();
std::vector<db::BlockColumn> columnasLinea();

// Inserts a new company: code, the local company's data as stored, not inspected, no date of
// update (the reading request of norvalia_lotes runs it with the next free code).
extern const QString kFilaEmpresa;

// The company's settlement lines of the period, removed.
extern const QString kBorrarLineas;
void borrarLineas(Transaccion& tr, qint64 empresa, const QString& periodo);

// Rows per block of one table's own requests, where the rows of a refused packed request
// (norvalia_lotes) are sent again so that the row that fails names itself. Firebird 3 allows
// at most 255 contexts in one request: an "update or insert" takes three (the search, the
// update and the insert), an insert one. Their input messages (about 1.7 KB an employee, with texts
// declared in UTF8, and 100 bytes a line) are taken by Firebird 3 at these sizes.
constexpr int kLegajosPorBloque = 85;
constexpr int kLineasPorBloque = 250;

// Many rows of one table written in one request (an EXECUTE BLOCK whose values all travel as
// parameters), up to filasPorBloque() rows a request; each size is prepared once and kept.
class EscrituraEnBloques {
public:
    ~EscrituraEnBloques();
    EscrituraEnBloques(const EscrituraEnBloques&) = delete;
    EscrituraEnBloques& operator=(const EscrituraEnBloques&) = delete;

    int filasPorBloque() const { return filasPorBloque_; }
    // Prepares the request for that many rows ahead of sending them.
    void preparar(int filas) { para(filas); }

protected:
    EscrituraEnBloques(Transaccion& tr, std::vector<db::BlockColumn> comunes, std::vector<db::BlockColumn> porFila,
                       const QString& sentenciaFila, int filasPorBloque);
    Sentencia& para(int filas);
    static QString param(const char* nombre, int fila) {
        return db::ExecuteBlock::rowParameter(QLatin1String(nombre), fila);
    }

private:
    Transaccion& tr_;
    db::ExecuteBlock bloque_;
    int filasPorBloque_;
    std::map<int, std::unique_ptr<Sentencia>> sentencias_;
};

// An employee as the server's "legajos" takes it: the local row and its record number there.
struct LegajoServidor {
    const tablas::Legajo* legajo = nullptr;
    int numero = 0;
};

// The company's employees, written with "update or insert" (one row per record number and
// company), each marked as imported with the text `actual`.
class EscrituraLegajos : public EscrituraEnBloques {
public:
    EscrituraLegajos(Transaccion& tr, qint64 empresa, QString actual);
    // The rows in one request (at most filasPorBloque()); throws db::DbError.
    void escribir(std::span<const LegajoServidor> filas);

private:
    qint64 empresa_;
    QString actual_;
};

// The period's settlement lines of the company, written on the day given.
class EscrituraLineas : public EscrituraEnBloques {
public:
    EscrituraLineas(Transaccion& tr, qint64 empresa, QString periodo, QDate dia);
    void escribir(std::span<const tablas::LineaLiquidacion> filas);

private:
    qint64 empresa_;
    QString periodo_;
    QDate dia_;
};

// The log row of a sending: the company, the period ("mmaa") and the sums of its lines.
struct Registro {
    QString cuit;
    QString periodo;
    QDate dia;
    reglas::Importes sumas;
};
extern const QString kFilaRegistro;
// The log row's values, as a block declares them.
std::vector<db::BlockColumn> columnasRegistro();
void registrarEnvio(Transaccion& tr, const Registro& r);
// The transaction's own number on the server: the mark of the rows it writes.
qint64 numeroDeTransaccion(Transaccion& tr);

// What the server says of a sending whose commit answer was lost.
enum class EstadoEnServidor { Recibido, NoRecibido, Desconocido };

// Asks the server, on a new connection to the same database, whether the sending's
// transaction (its number on the server, `transaccion`) committed: its log row, which only
// that transaction wrote, is there. Not received only once that transaction has ended on the
// server without it; it tries again until `plazo` has passed, and then says it cannot tell
// (at once when the program is asked to end).
EstadoEnServidor buscarEnvio(const Conexion& servidor, qint64 transaccion, const QString& cuit,
                             std::chrono::milliseconds plazo);

// The application version the union's server announces (its kernel 'VER' row; a null value
// reads as 0), or nothing when the server has no such row. Opens the connection for the
// question and leaves it closed, its transaction rolled back, whatever happens; throws
// db::DbError when the server cannot be reached or read.
std::optional<int> versionDelServidor(Conexion& servidor);

}  // namespace norvalia
