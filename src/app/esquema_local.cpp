/*
 * Checks a database's tables against the ones in the program's shipped schema script. leerScript
 * reduces a script to table names and column lists, and delPrograma does that once for the bundled
 * resource. leerBase reads the same shape from the engine's catalog, and diferencias compares the
 * two table by table into Spanish text. Separately, agregarIndicesFaltantes creates any index from
 * its own table that the database lacks, each in its own transaction.
 */
#include "app/esquema_local.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace esquema {

namespace {

// Reads an identifier at `i` (quoted or bare), advancing past it; empty when there is none.
QString identificador(const QString& s, qsizetype& i) {
    while (i < s.size() && s.at(i).isSpace()) ++i;
    // Leading blanks are skipped; at the end of the text the result is empty.
    if (i >= s.size()) return {};
    QString out;
    // A quoted name keeps its case and turns a doubled quote into one: the quoted text Ab""c gives
    // Ab"c.
    if (s.at(i) == QLatin1Char('"')) {
        for (++i; i < s.size(); ++i) {
            if (s.at(i) == QLatin1Char('"')) {
                if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('"')) {
                    out += QLatin1Char('"');
                    ++i;
                } else {
                    ++i;
                    return out;
                }
            } else {
                out += s.at(i);
            }
        }
        // An unclosed quote returns what was read, with i at the end of the text.
        return out;
    }
    while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_') || s.at(i) == QLatin1Char('$')))
        out += s.at(i++);
    // Bare names are uppercased, the way the catalog stores unquoted identifiers, so both sides
    // compare.
    return out.toUpper();
}

// The script without its "--" comments and string literals' contents left alone.
QString sinComentarios(const QString& script) {
    QString out;
    bool enTexto = false, enNombre = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        // A "--" counts only outside quotes. The rest of the line is dropped but its newline is
        // kept, so statements on following lines stay separate.
        if (!enTexto && !enNombre && c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n')) ++i;
            out += QLatin1Char('\n');
            continue;
        }
        // Each quote kind is ignored inside the other, so an apostrophe inside a quoted name does
        // not start a text.
        if (c == QLatin1Char('\'') && !enNombre) enTexto = !enTexto;
        if (c == QLatin1Char('"') && !enTexto) enNombre = !enNombre;
        out += c;
    }
    return out;
}

// The elements of a parenthesised list starting after `(` at `i`, split at top-level commas.
QStringList elementos(const QString& s, qsizetype& i) {
    QStringList out;
    QString actual;
    // Called just past the opening parenthesis, so the depth starts at 1; i stops on the matching
    // ')'.
    int nivel = 1;
    bool enTexto = false, enNombre = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') && !enNombre) enTexto = !enTexto;
        else if (c == QLatin1Char('"') && !enTexto) enNombre = !enNombre;
        else if (!enTexto && !enNombre) {
            if (c == QLatin1Char('(')) ++nivel;
            else if (c == QLatin1Char(')') && --nivel == 0) break;
            else if (c == QLatin1Char(',') && nivel == 1) {
                out << actual.trimmed();
                actual.clear();
                continue;
            }
        }
        actual += c;
    }
    // A trailing empty element is dropped.
    if (!actual.trimmed().isEmpty()) out << actual.trimmed();
    return out;
}

bool esRestriccion(const QString& elemento) {
    static const QStringList palabras = {"constraint", "primary", "unique", "foreign", "check"};
    // The first word, up to a blank or '(', lowercased: "primary key (a)" gives primary, and
    // "check(x > 0)" gives check.
    const QString primera = elemento.section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0).toLower();
    return palabras.contains(primera);
}

}  // namespace

Esquema leerScript(const QString& script) {
    const QString s = sinComentarios(script);
    static const QRegularExpression crear(QStringLiteral("\\bcreate\\s+table\\s+"),
                                          QRegularExpression::CaseInsensitiveOption);
    Esquema out;
    auto m = crear.globalMatch(s);
    while (m.hasNext()) {
        // Parsing resumes right after each "create table" match.
        qsizetype i = m.next().capturedEnd();
        Tabla t;
        t.nombre = identificador(s, i);
        while (i < s.size() && s.at(i).isSpace()) ++i;
        // A match with no name, or with no '(' after the name, is skipped.
        if (t.nombre.isEmpty() || i >= s.size() || s.at(i) != QLatin1Char('(')) continue;
        ++i;
        for (const QString& e : elementos(s, i)) {
            // Table constraints are not columns. Every other element's first identifier is its
            // column, kept in script order.
            if (esRestriccion(e)) continue;
            qsizetype j = 0;
            const QString columna = identificador(e, j);
            if (!columna.isEmpty()) t.columnas << columna;
        }
        out.push_back(std::move(t));
    }
    return out;
}

const Esquema& delPrograma() {
    // Parsed once per process. An unreadable resource gives an empty schema, which diferencias
    // reports.
    static const Esquema esquema = [] {
        QFile f(QStringLiteral(":/db/local_schema.sql"));
        return f.open(QIODevice::ReadOnly) ? leerScript(QString::fromUtf8(f.readAll())) : Esquema();
    }();
    return esquema;
}

Esquema leerBase(db::Database& base) {
    db::Transaction tr(base, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
    db::Statement sql(base, tr);
    // Views and system tables are left out. The left join keeps a table with no columns, and
    // ordering by name then field position groups each table's rows and follows the script's
    // column order. Names are trimmed because the catalog pads them.
    sql.setSql(QStringLiteral(
        "select trim(r.rdb$relation_name) as tabla, trim(f.rdb$field_name) as columna "
        "from rdb$relations r left join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name "
        "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null "
        "order by r.rdb$relation_name, f.rdb$field_position"));
    sql.execute();
    Esquema out;
    for (; !sql.eof(); sql.next()) {
        const QString tabla = sql.field(QStringLiteral("tabla")).asString();
        // A new table starts whenever the name changes, which the ordering makes contiguous.
        if (out.empty() || out.back().nombre != tabla) out.push_back({tabla, {}});
        const db::Field columna = sql.field(QStringLiteral("columna"));
        if (!columna.isNull()) out.back().columnas << columna.asString();
    }
    tr.setActive(false);
    return out;
}

QStringList agregarIndicesFaltantes(db::Database& base) {
    struct Indice { const char* nombre; const char* crear; };
    static const Indice indices[] = {
        {"liquidacion_periodo", "create index \"liquidacion_periodo\" on \"liquidacion\" (\"periodo\")"},
    };
    QStringList hechos;
    for (const Indice& i : indices) {
        try {
            // Each index gets its own transaction, so a failure affects only that index and the
            // loop goes on.
            db::Transaction tr(base, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            db::Statement sql(base, tr);
            sql.setSql(QStringLiteral("select count(*) as n from rdb$indices where rdb$index_name = :nombre"));
            sql.setString(QStringLiteral("nombre"), QString::fromLatin1(i.nombre));
            sql.execute();
            const bool existe = sql.field(QStringLiteral("n")).asInteger() > 0;
            sql.close();
            // An index already present under that name is left as it is and not reported.
            if (existe) continue;
            sql.setSql(QString::fromLatin1(i.crear));
            sql.execute();
            tr.commit();
            // Only names created in this call are returned; the list is empty when all existed or
            // every attempt failed.
            hechos << QString::fromLatin1(i.nombre);
        } catch (const db::DbError&) {
            // Left for the next start; the database works without it.
        }
    }
    return hechos;
}

QString diferencias(const Esquema& esperado, const Esquema& encontrado) {
    QStringList out;
    // Only expected tables are checked; extra tables in the database are not reported.
    for (const Tabla& t : esperado) {
        const auto it = std::find_if(encontrado.begin(), encontrado.end(),
                                     [&](const Tabla& e) { return e.nombre == t.nombre; });
        if (it == encontrado.end())
            out << QStringLiteral("falta la tabla \"%1\"").arg(t.nombre);
        else if (it->columnas != t.columnas)
            out << QStringLiteral("la tabla \"%1\" tiene las columnas (%2) en lugar de (%3)")
                       .arg(t.nombre, it->columnas.join(QStringLiteral(", ")), t.columnas.join(QStringLiteral(", ")));
    }
    if (esperado.empty()) out << QStringLiteral("el programa no conoce su esquema");
    // An empty text means everything matched.
    return out.join(QLatin1Char('\n'));
}

}  // namespace esquema
