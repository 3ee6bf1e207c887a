/*
 * Packs rows into a few byte-string parameters and writes the PSQL that unpacks them on the
 * server. agregar and registro turn one row's values into a record made of a tag byte followed by
 * length-prefixed values. agregarRegistro then fills parameters up to kBytesPorParametro without
 * splitting a record. The psql functions produce the server side: one declared variable per
 * column, a reader that walks one record from a position, and the row's statement rewritten to use
 * those variables.
 */
#include "data/paquete.h"

#include <QRegularExpression>

#include "data/dates.h"
#include "data/dberror.h"
#include "data/statement.h"

namespace db {

// Each value becomes three zero-padded length digits followed by its bytes: the integer -15 gives
// "003-15", and a text of 12 UTF-8 bytes gives "012" and then those bytes.
void Paquete::agregar(QByteArray& registro, const BatchValue& valor) {
    QByteArray bytes;
    // An invalid date is packed as dayZero(), the same day Statement::setDate binds for one.
    if (const auto* s = std::get_if<QString>(&valor))
        bytes = s->toUtf8();
    else if (const auto* i = std::get_if<qint64>(&valor))
        bytes = QByteArray::number(*i);
    else if (const auto* m = std::get_if<Money>(&valor))
        bytes = m->toPlainString().toLatin1();
    else if (const auto* d = std::get_if<QDate>(&valor))
        bytes = (d->isValid() ? *d : dayZero()).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    else
        throw DbError(QStringLiteral("Un valor nulo no se puede empaquetar."));
    // The limit comes from the three-digit length prefix, and it counts UTF-8 bytes, not
    // characters.
    if (bytes.size() > 999) throw DbError(QStringLiteral("Un valor de mas de 999 bytes no se puede empaquetar."));
    registro += QByteArray::number(bytes.size()).rightJustified(3, '0');
    registro += bytes;
}

QByteArray Paquete::registro(char tipo, const std::vector<BatchValue>& valores) {
    QByteArray r(1, tipo);
    for (const BatchValue& v : valores) agregar(r, v);
    return r;
}

void Paquete::agregarRegistro(const QByteArray& registro) {
    if (registro.size() > kBytesPorParametro)
        throw DbError(QStringLiteral("Un registro de %1 bytes no cabe en un parametro.").arg(registro.size()));
    // A new parameter is opened when the record would overflow the current one: with 31990 bytes
    // held, a 20-byte record starts a second parameter.
    if (parametros_.empty() || parametros_.back().size() + registro.size() > kBytesPorParametro)
        parametros_.emplace_back().reserve(kBytesPorParametro);
    parametros_.back() += registro;
    // Counts record bytes over all parameters, not per parameter.
    bytes_ += registro.size();
}

namespace {

QString variable(const QString& prefijo, const QString& nombre) {
    return QStringLiteral("\"%1%2\"").arg(prefijo, nombre);
}

// What the bytes of a value become: the column's own type, texts read as UTF-8 (what the
// data layer binds a text parameter as) and the rest from their ASCII digits.
QString conversion(const QString& valor, const QString& tipo) {
    // Only char(n) and varchar(n), in any case and with optional spaces, count as text; they are
    // cast to varchar(n) in UTF-8, so n carries over. Every other type, such as numeric(18,4) or
    // date, goes through a 40-character ASCII string first.
    static const QRegularExpression texto(QStringLiteral("^\\s*(var)?char\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = texto.match(tipo);
    if (m.hasMatch()) return QStringLiteral("cast(%1 as varchar(%2) character set utf8)").arg(valor, m.captured(2));
    return QStringLiteral("cast(cast(%1 as varchar(40) character set ascii) as %2)").arg(valor, tipo);
}

}  // namespace

QString psqlLeerRegistro(const std::vector<BlockColumn>& columnas, const QString& prefijo, const QString& buffer,
                         const QString& posicion, const QString& largo) {
    QString out;
    for (const BlockColumn& c : columnas) {
        // Per column, the generated code reads the three length digits at posicion, then the value
        // right after them, then moves posicion past both. From 2 with "003abc", largo is 3, the
        // value is bytes 5 to 7, and posicion becomes 8.
        out += QStringLiteral(
                   "  %1 = cast(cast(substring(%2 from %3 for 3) as varchar(3) character set ascii) "
                   "as integer);\n")
                   .arg(largo, buffer, posicion);
        const QString bytes = QStringLiteral("substring(%1 from %2 + 3 for %3)").arg(buffer, posicion, largo);
        // Both this and psqlDeclararVariables lowercase the column name, so they name the same
        // quoted variable.
        out += QStringLiteral("  %1 = %2;\n").arg(variable(prefijo, c.name.toLower()), conversion(bytes, c.type));
        out += QStringLiteral("  %1 = %1 + 3 + %2;\n").arg(posicion, largo);
    }
    return out;
}

QString psqlDeclararVariables(const std::vector<BlockColumn>& columnas, const QString& prefijo) {
    QString out;
    for (const BlockColumn& c : columnas)
        out += QStringLiteral("declare %1 %2;\n").arg(variable(prefijo, c.name.toLower()), c.type);
    return out;
}

QString psqlSentenciaConVariables(const QString& sentencia, const QString& prefijo) {
    QString out;
    // Text outside parameters is copied unchanged; each parameter name becomes a colon followed by
    // the quoted, prefixed variable.
    splitNamedParameters(
        sentencia, [&out](QStringView texto) { out += texto; },
        [&](const QString& nombre) { out += QLatin1Char(':') + variable(prefijo, nombre); });
    return out;
}

}  // namespace db
