#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include "data/money.h"
#include "settlement/retenciones.h"

namespace db {
class Transaction;
}  // namespace db

namespace norvalia {
class Transaccion;
}  // namespace norvalia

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

// How the sending talks to its window.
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

enum class FinEnvio {
    Completo,
    SinEmpresa,             // no local company row: both rolled back, nothing written
    NoSobrescribe,          // "No" to deleting the server's lines: both rolled back, nothing written
    AfiliacionRechazada,    // a member refused by the server's records: both rolled back
    Error,                  // any failure before the commits: both rolled back
    ErrorAlConfirmar,       // failure while completing the file or committing on the server
    RecibidoSinMarcaLocal,  // the server committed, the local mark did not: sending again replaces it
    Cancelado,              // stopped by the user between blocks: both rolled back
    SinRespuesta,           // the server stopped answering: broken off, both rolled back
    SinConfirmar,           // the commit's answer was lost and the server could not be asked
                            // afterwards: the period stays unmarked, the server may hold it
};

struct ResultadoEnvio {
    FinEnvio fin = FinEnvio::Error;
    int legajos = 0;
    int lineas = 0;
    db::Money sueldos, cuotas, contribuciones, servicios, ajustes;
    QString archivo;
    // Dues + contributions + services + adjustments, each sum in cents; the salaries are not
    // deposited. The same figure the worksheet saved and every slip prints.
    db::Money importeDeposito() const {
        return settlement::importeDeposito(cuotas, contribuciones, servicios, ajustes);
    }
};

// The union's record number of an employee: the trimmed document number as an integer
// (the server's column is a 32-bit integer); nothing when it is not such a number.
std::optional<int> legajoDeDocumento(const QString& nroDni);

// Sends one period: company, employees and settlement lines to the union's server, the
// export file, the local period marked as sent and the server's log row, all in the two
// transactions given, committed together at the end (the server's first, then the local
// mark). The export file takes its final name only once both have committed. Every other end
// rolls back both and, where it is a failure, names what failed; nothing of it is committed,
// and no transaction or lock on the server outlives the sending.
class EnvioPeriodo {
public:
    EnvioPeriodo(db::Transaction& local, norvalia::Transaccion& servidor);

    ResultadoEnvio enviar(const QString& periodo, const OpcionesEnvio& opciones, const AvisosEnvio& avisos);

private:
    void deshacer();

    db::Transaction& local_;
    norvalia::Transaccion& servidor_;
};

}  // namespace envio
