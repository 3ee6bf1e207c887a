#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>
#include "data/money.h"
#include "reglas/importes.h"
#include "reglas/resultado_envio.h"

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace norvalia {
class Transaccion;
}  // namespace norvalia

namespace tablas {
struct LineaLiquidacion;
}  // namespace tablas

namespace envio {

// What the sending needs besides the databases: where the export file goes, its key and the
// day of the sending.
struct OpcionesEnvio {
    QString carpetaExporta;
    QByteArray clave;
    QDate hoy = QDate::currentDate();
    // How long the server may take to answer one request before the sending is broken off
    // (zero: no limit).
    std::chrono::milliseconds plazoRespuesta{60000};
};

// Whom the sending talks to while it runs: the send window, or a run without any window
// (a batch over many companies), which answers and records in its own way.
class Interlocutor {
public:
    virtual ~Interlocutor() = default;
    virtual void progreso(const QString& linea) = 0;  // one more line of the progress
    virtual void mensaje(const QString& texto) = 0;   // a one-button message
    // The question before deleting the server's lines of the period: true replaces them.
    virtual bool sobrescribir() = 0;
    // After each block of rows: employees and lines sent so far, of their totals. Returning
    // false stops the sending: both sides rolled back, nothing kept.
    virtual bool avance(int legajos, int totalLegajos, int lineas, int totalLineas) {
        (void)legajos, (void)totalLegajos, (void)lineas, (void)totalLineas;
        return true;
    }
    // The commit stage begins: from here on the sending is no longer stopped, neither by
    // "Cancelar" nor by a signal.
    virtual void confirmando() {}
};

// The same as callbacks (each sending builds an Interlocutor of them).
struct AvisosEnvio {
    std::function<void(const QString&)> progreso;   // one more line of the progress box
    std::function<void(const QString&)> mensaje;    // a one-button message
    std::function<bool()> sobrescribirLiquidacion;  // the question before deleting the server's lines
    // After each block of rows: employees and lines sent so far, of their totals (optional).
    // Returning false stops the sending: both sides rolled back, nothing kept.
    std::function<bool(int legajos, int totalLegajos, int lineas, int totalLineas)> avance;
    // The commit stage begins: from here on the sending is no longer stopped, neither by
    // "Cancelar" nor by a signal (optional).
    std::function<void()> confirmando;
};

// The five sums of the lines, into r: the log row on the server, the history and the slip
// take them from there.
void sumarLineas(ResultadoEnvio& r, const std::vector<tablas::LineaLiquidacion>& lineas);

// The export folder, the file's key and the server's time to answer, as the settings give them.
OpcionesEnvio opcionesDelPrograma();

// The union's record number of an employee: the trimmed document number as an integer
// (the server's column is a 32-bit integer); nothing when it is not such a number.
std::optional<int> legajoDeDocumento(const QString& nroDni);

// Sends one period: company, employees and settlement lines to the union's server, the
// export file, the local period marked as sent and the server's log row, all in the two
// transactions given, committed together at the end (the server's first, then the local
// mark). Just before the server's commit a note of the sending is committed locally on its
// own (table "envio_pendiente"), and the local mark's transaction removes it: a sending cut off
// between the two commits is settled by the next start or sending, which ask the server (see
// envio_datos.h); this one settles any such note first. The export file takes its final
// name only once both have committed. Every other end
// rolls back both and, where it is a failure, names what failed; nothing of it is committed,
// and no transaction or lock on the server outlives the sending.
class EnvioPeriodo {
public:
    EnvioPeriodo(db::Transaction& local, norvalia::Transaccion& servidor);

    ResultadoEnvio enviar(const QString& periodo, const OpcionesEnvio& opciones, Interlocutor& quien);
    ResultadoEnvio enviar(const QString& periodo, const OpcionesEnvio& opciones, const AvisosEnvio& avisos);

private:
    void deshacer();

    db::Transaction& local_;
    norvalia::Transaccion& servidor_;
};

// One whole sending for a caller with no window of its own (a run over many companies): the
// local unit of work on `local` and the union's on `servidor` (the union connection, already
// configured; opened here when it is not) begin and end in here, as in the send window.
ResultadoEnvio enviarPeriodo(db::Database& local, db::Database& servidor, const QString& periodo,
                             const OpcionesEnvio& opciones, const AvisosEnvio& avisos);

}  // namespace envio
