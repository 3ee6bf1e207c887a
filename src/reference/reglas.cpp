/*
 * Implements the reference windows' small rules as functions of their arguments alone.
 */
#include "reference/reglas.h"

#include "widgets/keyfilters.h"

namespace reglas {

int motivoBajaAlmacenado(int itemIndex) { return itemIndex >= 0 && itemIndex <= 3 ? itemIndex : -1; }

QString textoCitado(const QString& text) {
    QString t = text;
    // The quotes are doubled before wrapping. For example, a'b becomes 'a''b'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Surrounding blanks are trimmed first, so they do not fail the check.
bool nroDocumentoValido(const QString& nroDni) { return widgets::digitsUpTo(nroDni.trimmed(), kMaximoNroDocumento); }

}  // namespace reglas
