#include "report/readonlysql.h"

#include <QStringList>

namespace report {

namespace {

bool startsWord(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
bool inWord(QChar c) { return startsWord(c) || c.isDigit(); }

// The closing delimiter of a q'<delimiter>...<delimiter>' literal.
QChar closingOf(QChar open) {
    switch (open.unicode()) {
        case '(':
            return QLatin1Char(')');
        case '[':
            return QLatin1Char(']');
        case '{':
            return QLatin1Char('}');
        case '<':
            return QLatin1Char('>');
        default:
            return open;
    }
}

// The statement as the engine reads it: its unquoted words in upper case, in order; a
// literal, a quoted identifier or a sign between two words is an empty entry, so that words
// next to each other can be told apart from words with something between them.
struct Words {
    QStringList words;
    bool semicolon = false;  // outside literals and comments
    bool unclosed = false;   // a literal, a quoted identifier or a comment
};

Words scan(const QString& sql) {
    Words out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n && !out.unclosed) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            out.unclosed = end < 0;
            i = end + 2;  // like a blank: "WITH/**/LOCK" is still two words in a row
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && sql[i + 1] == QLatin1Char('\'')) {
            const QChar close = closingOf(sql[i + 2]);
            qsizetype j = i + 3;
            while (j + 1 < n && !(sql[j] == close && sql[j + 1] == QLatin1Char('\''))) ++j;
            out.unclosed = j + 1 >= n;
            i = j + 2;
            out.words << QString();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is one quote.
            qsizetype j = i + 1;
            for (;;) {
                j = sql.indexOf(c, j);
                if (j < 0 || j + 1 >= n || sql[j + 1] != c) break;
                j += 2;
            }
            out.unclosed = j < 0;
            i = j + 1;
            out.words << QString();
        } else if (startsWord(c)) {
            qsizetype j = i + 1;
            while (j < n && inWord(sql[j])) ++j;
            out.words << sql.mid(i, j - i).toUpper();
            i = j;
        } else {
            out.semicolon = out.semicolon || c == QLatin1Char(';');
            ++i;
            out.words << QString();
        }
    }
    return out;
}

// The first of `words` that holds `sequence` as consecutive words, or -1.
qsizetype find(const QStringList& words, const QStringList& sequence) {
    for (qsizetype i = 0; i + sequence.size() <= words.size(); ++i) {
        bool all = true;
        for (qsizetype k = 0; k < sequence.size() && all; ++k) all = words[i + k] == sequence[k];
        if (all) return i;
    }
    return -1;
}

}  // namespace

QString whyNotReadOnly(const QString& sql) {
    const Words w = scan(sql);
    if (w.unclosed)
        return QStringLiteral("la consulta tiene un comentario, un texto o un nombre entre comillas sin cerrar");
    if (w.words.isEmpty()) return QStringLiteral("la consulta está vacía");
    const QString& first = w.words.first();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
        return QStringLiteral("la consulta no es un SELECT%1: una plantilla solo puede leer datos")
            .arg(first.isEmpty() ? QString() : QStringLiteral(" (empieza con %1)").arg(first));
    if (w.semicolon) return QStringLiteral("la consulta lleva \";\": debe ser una sola sentencia SELECT");
    struct Writer {
        QStringList sequence;
        const char* shown;
    };
    const Writer writers[] = {
        {{QStringLiteral("WITH"), QStringLiteral("LOCK")}, "WITH LOCK"},
        {{QStringLiteral("GEN_ID")}, "GEN_ID"},
        {{QStringLiteral("NEXT"), QStringLiteral("VALUE")}, "NEXT VALUE FOR"},
        {{QStringLiteral("RDB$SET_CONTEXT")}, "RDB$SET_CONTEXT"},
    };
    for (const Writer& writer : writers)
        if (find(w.words, writer.sequence) >= 0)
            return QStringLiteral("la consulta usa %1, que escribe en la base: una plantilla solo puede leer datos")
                .arg(QLatin1String(writer.shown));
    return {};
}

}  // namespace report
