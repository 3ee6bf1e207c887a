#pragma once
#include <QString>

#include "data/money.h"
#include "reglas/importes.h"

// How a sending ended and what it sent: a plain value that the sending fills and the history
// keeps, apart from the sending's steps.
namespace envio {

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
    SinConfirmar,           // the server's commit may or may not have been taken (its answer lost
                            // and the server out of reach, or the program asked to end while it
                            // waited): the period stays unmarked, and the sending's note is left for
                            // the next start or sending to ask the server about; also a sending
                            // not started because an earlier one's note could not be settled yet
};

struct ResultadoEnvio {
    FinEnvio fin = FinEnvio::Error;
    int legajos = 0;
    int lineas = 0;
    reglas::Importes sumas;  // of the lines sent
    QString archivo;
    // What the deposit of this sending means against an earlier printed slip (empty: nothing).
    QString notaHistorial;
    // The deposited sums, each in cents; the salaries are not deposited. The same figure the
    // worksheet saved and every slip prints.
    db::Money importeDeposito() const { return reglas::importeDeposito(sumas); }
};

}  // namespace envio
