#pragma once
#include <QString>
#include <QStringList>
#include <exception>

#include "envio/envio.h"

// How a sending ends and what it says then: every message of the sending comes from here.
namespace envio {

enum class Causa {
    Completo,              // datos: not empty when the commit's answer was lost and the server,
                           // asked again, had the sending
    CompletoSinArchivo,    // datos: the file's failure, then as Completo
    SinEmpresa,            // no local company row
    NoSobrescribe,         // "No" to replacing the server's lines: nothing to say
    NoAfiliado,            // datos: the document number
    DocumentoInvalido,     // datos: document number, name, CUIL
    OtroEnvio,             // another sending of the company holds its rows
    RegistrosSimultaneos,  // the codes tried stayed held by other companies' registrations
    Cancelado,             // "Cancelar", or the program asked to end before the commit stage
    SinRespuesta,          // the server stopped answering
    Fallo,                 // datos: the step that failed
    ArchivoNoGenerado,     // the export file could not be completed
    CommitRechazado,       // the server refused its commit
    NoRecibido,            // the commit's answer was lost; asked again, the server has nothing
    SinConfirmar,          // the commit's answer was lost and the server could not be asked
    CortadoAlConfirmar,    // the program asked to end while the server's commit did not answer
    SinMarcaLocal,         // the server committed, the local mark did not
    AnteriorSinVerificar,  // datos: the period, then the messages of the earlier sendings settled
};

// What a failure says: the Spanish sentence of its cause (empty when it is none of the
// common ones) and its own text, which is Firebird's English for a database error.
struct Motivo {
    QString frase;
    QString original;
};
Motivo motivoDe(const std::exception& e);

// An end of the sending with its cause, and what its message names.
struct Final {
    explicit Final(Causa c, QStringList d = {}, Motivo m = {}, bool soltar = false)
        : causa(c), datos(std::move(d)), motivo(std::move(m)), soltarNota(soltar) {}
    Causa causa;
    QStringList datos;
    Motivo motivo;
    // The sending's note is removed after the message: the server is known not to hold it.
    bool soltarNota;
};

// The end the sending reports for a cause.
FinEnvio finDe(Causa causa);
// The message of an end (empty: nothing to say). `notaHistorial` goes last after a sending
// that completed.
QString mensaje(const Final& f, const QString& notaHistorial = QString());

}  // namespace envio
