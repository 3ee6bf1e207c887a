/*
 * Turns the way a sending ended into what it reports and what it says. motivoDe reduces a caught
 * exception to a Motivo, the cause's Spanish sentence plus the exception's own text. finDe maps
 * each Causa to the FinEnvio the sending reports, and several causes share one end. mensaje builds
 * the Spanish text for a Final from its cause, its datos list (read by position) and its Motivo,
 * using the small helpers in the anonymous namespace for the paragraphs that recur.
 */
#include "envio/mensajes_envio.h"

#include "data/dberror.h"
#include "envio/exportfile.h"
#include "reglas/periodo_envio.h"

namespace envio {

Motivo motivoDe(const std::exception& e) {
    // Database errors go straight to the data layer's classification to pick the cause's sentence,
    // and their message stays as the original text.
    if (auto* d = dynamic_cast<const db::DbError*>(&e)) return {db::fraseDeCausa(db::causaDe(*d)), d->message()};
    // A file error is classified through the same path: it is wrapped in a temporary DbError that
    // carries its errno, so a system error number picks the same sentence it would for the
    // database.
    if (auto* f = dynamic_cast<const ErrorArchivo*>(&e))  // the system's error number names the cause
        return {db::fraseDeCausa(db::causaDe(db::DbError(f->mensaje(), {}, f->numero()))), f->mensaje()};
    // Any other exception has no sentence, so mensaje takes the shorter Fallo form with this text
    // in the middle.
    return {QString(), QString::fromLocal8Bit(e.what())};
}

// CompletoSinArchivo still ends as Completo because the server took the data and only the export
// file failed. The causes that break out of the switch all reach the final return as
// FinEnvio::Error.
FinEnvio finDe(Causa causa) {
    switch (causa) {
        case Causa::Completo:
        case Causa::CompletoSinArchivo:
            return FinEnvio::Completo;
        case Causa::SinEmpresa:
            return FinEnvio::SinEmpresa;
        case Causa::NoSobrescribe:
            return FinEnvio::NoSobrescribe;
        case Causa::NoAfiliado:
            return FinEnvio::AfiliacionRechazada;
        case Causa::Cancelado:
            return FinEnvio::Cancelado;
        case Causa::SinRespuesta:
            return FinEnvio::SinRespuesta;
        case Causa::ArchivoNoGenerado:
        case Causa::CommitRechazado:
        case Causa::NoRecibido:
            return FinEnvio::ErrorAlConfirmar;
        case Causa::SinConfirmar:
        case Causa::CortadoAlConfirmar:
        case Causa::AnteriorSinVerificar:
            return FinEnvio::SinConfirmar;
        case Causa::SinMarcaLocal:
            return FinEnvio::RecibidoSinMarcaLocal;
        case Causa::DocumentoInvalido:
        case Causa::OtroEnvio:
        case Causa::RegistrosSimultaneos:
        case Causa::Fallo:
            break;
    }
    // Reached by DocumentoInvalido, OtroEnvio, RegistrosSimultaneos and Fallo, which have no end
    // of their own.
    return FinEnvio::Error;
}

namespace {

// A position past the list gives an empty string rather than an out-of-range access. For example,
// Completo with empty datos yields "" at position 0, so notaRespuestaPerdida adds nothing.
QString dato(const Final& f, int i) { return i < f.datos.size() ? f.datos[i] : QString(); }

// The cause's sentence and the original text under "Detalle:", after the first lines.
QString conMotivo(QString texto, const Motivo& m) {
    // With frase "X" and original " y ", the result is texto + "\nX\n\nDetalle:\ny". With an empty
    // frase, the trimmed original follows directly, without the heading.
    if (!m.frase.isEmpty()) texto += QLatin1Char('\n') + m.frase + QStringLiteral("\n\nDetalle:");
    if (!m.original.trimmed().isEmpty()) texto += QLatin1Char('\n') + m.original.trimmed();
    return texto;
}

// One more paragraph of a message, when there is one.
QString conNota(const QString& nota) { return nota.isEmpty() ? QString() : QLatin1Char('\n') + nota; }

// What a sending whose commit may have been taken says of its note, which settles it later.
QString seConsultara() {
    return QStringLiteral(
        "El envio quedo anotado en esta computadora: al iniciar el programa o al enviar nuevamente se "
        "consultara a NORVALIA si lo recibio; si lo recibio, el periodo quedara marcado como enviado.");
}

// The commit's answer was lost and found received afterwards.
QString notaRespuestaPerdida(const QString& dicha) {
    // An empty text means the commit's answer arrived normally, so nothing is added.
    return dicha.isEmpty() ? QString()
                           : QStringLiteral(
                                 "\nLa respuesta del servidor a la confirmacion del envio se perdio; se verifico "
                                 "despues, con una nueva conexion, que NORVALIA recibio todos los datos.");
}

}  // namespace

// Each case returns its own text; a cause whose datos are shorter than expected gets empty strings
// at the missing positions.
QString mensaje(const Final& f, const QString& notaHistorial) {
    const Motivo& m = f.motivo;
    switch (f.causa) {
        case Causa::Completo:
            // datos[0] is non-empty only when the answer was lost and the server, asked again, had
            // the sending. The history note always goes last.
            return QStringLiteral("Datos enviados a NORVALIA con exito.") + notaRespuestaPerdida(dato(f, 0)) +
                   conNota(notaHistorial);
        case Causa::CompletoSinArchivo:
            // datos[0] is the file's failure, put in %1, and datos[1] plays the role that datos[0]
            // plays for Completo.
            return QStringLiteral(
                       "Datos enviados a NORVALIA con exito, pero no se pudo guardar el "
                       "archivo exportable.\n%1")
                       .arg(dato(f, 0)) +
                   notaRespuestaPerdida(dato(f, 1)) + conNota(notaHistorial);
        case Causa::SinEmpresa:
            return QStringLiteral(
                "Faltan los datos generales de la cooperativa.\n"
                "Puede hacerlo desde el menu general - datos cooperativa");
        case Causa::NoSobrescribe:
            // The clerk declined to replace the server's lines, so an empty text means no message
            // is shown.
            return QString();
        case Causa::NoAfiliado:
            return QStringLiteral(
                       "La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora.\n"
                       "Se interrumpe el proceso.\nDNI : ") +
                   dato(f, 0) + QStringLiteral(" no esta afiliado en Norvalia.");
        case Causa::DocumentoInvalido:
            // The three-argument arg fills %1 to %3 in one pass, so a "%" inside a name or
            // document number is not substituted again.
            return QStringLiteral(
                       "El numero de documento \"%1\" del legajo de %2 (CUIL %3) no es un numero valido.\n"
                       "Se interrumpe el proceso. No se guardo ningun dato del envio.")
                .arg(dato(f, 0), dato(f, 1), dato(f, 2));
        case Causa::OtroEnvio:
            return QStringLiteral(
                "Otro envio de esta cooperativa a NORVALIA esta en curso en este momento.\n"
                "No se guardo ningun dato del envio. Intentelo nuevamente en unos minutos.\n"
                "Si un envio anterior quedo cortado (se cerro el programa o se corto la conexion), "
                "el servidor de NORVALIA libera por si solo sus datos en unos minutos.");
        case Causa::RegistrosSimultaneos:
            return QStringLiteral(
                "Muchas cooperativas se estan registrando en NORVALIA en este momento y no se pudo "
                "registrar esta a tiempo.\nNo se guardo ningun dato del envio. Intentelo nuevamente en unos "
                "minutos.");
        case Causa::Cancelado:
            return QStringLiteral(
                "Envio cancelado.\nNo se envio ningun dato a NORVALIA y no se guardo nada del envio.");
        case Causa::SinRespuesta:
            return QStringLiteral(
                "El servidor de NORVALIA dejo de responder y se cancelo el envio.\n"
                "No se envio ningun dato a NORVALIA y no se guardo nada del envio. "
                "Intentelo nuevamente en unos minutos.");
        // dato(f, 0) is the failed step, and the phase texts begin with "al", so the sentence
        // reads e.g. "se produjo un error al enviar los legajos."
        case Causa::Fallo:
            // The cause's sentence goes with the Spanish lines; the original text, kept for
            // support, goes last. A failure of no common cause keeps its own text in the middle.
            if (m.frase.isEmpty())
                return QStringLiteral(
                           "No se pudo completar el envio a NORVALIA: se produjo un error %1.\n%2\n"
                           "No se guardo ningun dato del envio.")
                    .arg(dato(f, 0), m.original);
            // When the cause is a common one, its sentence takes the middle slot and the trimmed
            // original goes last under "Detalle:", as conMotivo does.
            return QStringLiteral(
                       "No se pudo completar el envio a NORVALIA: se produjo un error %1.\n%2\n"
                       "No se guardo ningun dato del envio.\n\nDetalle:\n%3")
                .arg(dato(f, 0), m.frase, m.original.trimmed());
        case Causa::ArchivoNoGenerado:
            return QStringLiteral("Se produjo un error en la generacion del archivo exportable.");
        case Causa::CommitRechazado:
            // A connection cut during the commit is asked about instead: here the local side
            // keeps nothing, whatever the first line (a fixed text of the program) suggests.
            return conMotivo(QStringLiteral("Se produjo un error en la generacion del archivo exportable.\n"
                                            "NORVALIA no confirmo la recepcion de los datos y el periodo no quedo "
                                            "marcado como enviado: envielo nuevamente; el nuevo envio reemplazara "
                                            "al anterior."),
                             m);
        case Causa::NoRecibido:
            return conMotivo(QStringLiteral("NORVALIA no recibio el envio: se perdio la conexion con el servidor al "
                                            "confirmarlo y, consultado nuevamente, el servidor no tiene ningun dato "
                                            "de este envio.\nNo se guardo nada del envio y el periodo no quedo "
                                            "marcado como enviado: envielo nuevamente."),
                             m);
        case Causa::SinConfirmar: {
            // The server may have committed: the cause's usual sentence (nothing unconfirmed was
            // kept) would be wrong here, so only the original text goes with it.
            QString texto = QStringLiteral(
                                "No se pudo confirmar si NORVALIA recibio el envio: se perdio la respuesta del "
                                "servidor al confirmarlo y no se lo pudo consultar despues.\n") +
                            seConsultara();
            // The original text goes under "Detalle:" with no cause sentence before it; nothing is
            // added when the original is blank.
            if (!m.original.trimmed().isEmpty()) texto += QStringLiteral("\n\nDetalle:\n") + m.original.trimmed();
            return texto;
        }
        case Causa::CortadoAlConfirmar:
            return QStringLiteral(
                       "Se pidio cerrar el programa mientras NORVALIA confirmaba el envio y no se espero su "
                       "respuesta.\n") +
                   seConsultara();
        case Causa::SinMarcaLocal:
            return QStringLiteral(
                "NORVALIA recibio los datos del periodo, pero no se pudo guardar en esta computadora "
                "la marca de periodo enviado.\nEnvie el periodo nuevamente: el nuevo envio reemplazara al "
                "anterior.");
        case Causa::AnteriorSinVerificar:
            // datos[0] is the period and the rest are the messages of earlier sendings that were
            // settled. mid(1) keeps those messages, the new paragraph is appended, and all are
            // joined by blank lines. With datos holding only the period, the result is the single
            // sentence.
            return (f.datos.mid(1) << QStringLiteral(
                                          "No se envio el periodo %1: antes hay que saber si NORVALIA recibio el "
                                          "envio interrumpido. Intentelo nuevamente en unos minutos.")
                                          .arg(periodoConBarra(dato(f, 0))))
                .join(QStringLiteral("\n\n"));
    }
    // Reached only by a value outside the enumerators, since every listed cause returns inside the
    // switch.
    return QString();
}

}  // namespace envio
