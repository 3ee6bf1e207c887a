/*
 * Builds and compares descriptions of the local database's tables: each table's name, its columns
 * in order and their types as normalized text. leerScript parses the create table statements of a
 * SQL script with a small hand-written scanner. delPrograma does this once for the script carried
 * in the program's resources, and leerBase reads the same shape from an open database's system
 * tables. diferencias words every mismatch between an expected and a found description, and
 * delProgramaPara drops from the program's description the added tables a database has not yet
 * received. agregarTablasFaltantes and agregarIndicesFaltantes bring an older database up to date
 * with the script's own statements.
 */
#include "core/esquema_local.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "data/database.h"
#include "data/dberror.h"
#include "data/script.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace esquema {

namespace {

// Reads an identifier at `i` (quoted or bare), advancing past it; empty when there is none.
QString identificador(const QString& s, qsizetype& i) {
    while (i < s.size() && s.at(i).isSpace()) ++i;
    // Only blanks remained, so it returns empty with i at the end, which callers read as no name.
    if (i >= s.size()) return {};
    QString out;
    // A quoted name keeps its case, and a doubled quote inside it stands for one quote character.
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
        // An unterminated quoted name yields what was read up to the end of the text.
        return out;
    }
    // A bare name stops at the first character other than a letter, digit, '_' or '$', such as the
    // blank in 'nombre varchar(30)', and is upper-cased, so nombre becomes NOMBRE.
    while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_') || s.at(i) == QLatin1Char('$')))
        out += s.at(i++);
    return out.toUpper();
}

// The script without its "--" comments and string literals' contents left alone.
QString sinComentarios(const QString& script) {
    QString out;
    // enTexto and enNombre track whether the scan is inside a '...' literal or a "..." name, so a
    // -- inside either is kept as text.
    bool enTexto = false, enNombre = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!enTexto && !enNombre && c == QLatin1Char('-') && i + 1 < script.size() &&
            script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n')) ++i;
            // The loop stopped on the newline and the continue steps past it, so a newline is
            // written back to keep the lines around the comment apart.
            out += QLatin1Char('\n');
            continue;
        }
        // A doubled quote inside a literal toggles twice, which leaves the state as it was.
        if (c == QLatin1Char('\'') && !enNombre) enTexto = !enTexto;
        if (c == QLatin1Char('"') && !enTexto) enNombre = !enNombre;
        out += c;
    }
    return out;
}

// The elements of a parenthesised list starting after `(` at `i`, split at top-level commas.
QStringList elementos(const QString& s, qsizetype& i) {
    // For 'a int, b numeric(18,4), primary key (a))' the result is 'a int', 'b numeric(18,4)' and
    // 'primary key (a)'.
    QStringList out;
    QString actual;
    // The caller has already stepped past the opening parenthesis, so the scan starts one level
    // deep. Parentheses inside literals or quoted names do not count.
    int nivel = 1;
    bool enTexto = false, enNombre = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') && !enNombre)
            enTexto = !enTexto;
        else if (c == QLatin1Char('"') && !enTexto)
            enNombre = !enNombre;
        else if (!enTexto && !enNombre) {
            // On the parenthesis that closes the list, the loop stops with i on it. Commas inside
            // nested parentheses, as in numeric(18,4), stay within their element.
            if (c == QLatin1Char('('))
                ++nivel;
            else if (c == QLatin1Char(')') && --nivel == 0)
                break;
            else if (c == QLatin1Char(',') && nivel == 1) {
                out << actual.trimmed();
                actual.clear();
                continue;
            }
        }
        actual += c;
    }
    // A blank last element, as after a trailing comma or in an empty list, is not added.
    if (!actual.trimmed().isEmpty()) out << actual.trimmed();
    return out;
}

// The type that follows a column's name in a script: its first word (two for "double
// precision") and its parenthesised size, lower case and without blanks.
QString tipoDeScript(const QString& resto) {
    // Captures the type word, or double precision with any blanks between its words, and an
    // optional parenthesised size that may follow after blanks.
    static const QRegularExpression forma(QStringLiteral("^\\s*(double\\s+precision|[A-Za-z_]+)\\s*(\\([^)]*\\))?"));
    const QRegularExpressionMatch m = forma.match(resto);
    // Text that does not start with a type word gives an empty type.
    if (!m.hasMatch()) return QString();
    // For example, '  Numeric (18, 4) not null' gives 'numeric' and '(18, 4)', which becomes
    // 'numeric(18,4)' once the blanks are removed. 'DOUBLE  PRECISION' becomes 'double precision'
    // whatever blanks it had.
    const QString palabra = m.captured(1).toLower().startsWith(QLatin1String("double"))
                                ? QStringLiteral("double precision")
                                : m.captured(1).toLower();
    QString medida = m.captured(2);
    medida.remove(QLatin1Char(' '));
    return palabra + medida;
}

// The same text from the system tables' description of a column.
QString tipoDeBase(int tipo, int subtipo, int largo, int precision, int escala) {
    // An integer code carries a numeric or decimal: subtype 2 names decimal, subtype 1 names
    // numeric, and a negative scale alone also names numeric. The scale is negated, so tipo 16,
    // subtipo 1, precision 18, escala -4 gives 'numeric(18,4)'.
    const auto numerico = [&](const char* entero) {
        if (subtipo == 1 || subtipo == 2 || escala < 0)
            return QStringLiteral("%1(%2,%3)")
                .arg(QLatin1String(subtipo == 2 ? "decimal" : "numeric"))
                .arg(precision)
                .arg(-escala);
        // Otherwise it gives the plain integer name, so tipo 8 with subtipo 0 and escala 0 gives
        // 'integer'.
        return QString::fromLatin1(entero);
    };
    switch (tipo) {
        case 7:
            return numerico("smallint");
        case 8:
            return numerico("integer");
        case 16:
            return numerico("bigint");
        case 10:
            return QStringLiteral("float");
        case 27:
            return QStringLiteral("double precision");
        case 12:
            return QStringLiteral("date");
        case 13:
            return QStringLiteral("time");
        case 35:
            return QStringLiteral("timestamp");
        case 14:
            // largo takes the character length when the query has one, so the size counts
            // characters.
            return QStringLiteral("char(%1)").arg(largo);
        case 37:
            return QStringLiteral("varchar(%1)").arg(largo);
        case 261:
            return QStringLiteral("blob");
        case 23:
            return QStringLiteral("boolean");
        default:
            // A code not listed still gives a text, so the column is kept and compared rather than
            // dropped.
            return QStringLiteral("tipo %1").arg(tipo);
    }
}

bool esRestriccion(const QString& elemento) {
    static const QStringList palabras = {"constraint", "primary", "unique", "foreign", "check"};
    // The first word ends at a blank or a parenthesis and is compared in lower case, so 'PRIMARY
    // KEY (a)' and 'check(x > 0)' both count as constraints.
    const QString primera = elemento.section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0).toLower();
    return palabras.contains(primera);
}

}  // namespace

Esquema leerScript(const QString& script) {
    // Comments are removed first, so a commented-out create table is not read and a -- line cannot
    // hide a comma or parenthesis from the scan.
    const QString s = sinComentarios(script);
    static const QRegularExpression crear(QStringLiteral("\\bcreate\\s+table\\s+"),
                                          QRegularExpression::CaseInsensitiveOption);
    Esquema out;
    auto m = crear.globalMatch(s);
    while (m.hasNext()) {
        // Each match only gives the position where the name starts. i then moves on its own, while
        // the global match keeps scanning from its own position.
        qsizetype i = m.next().capturedEnd();
        Tabla t;
        t.nombre = identificador(s, i);
        while (i < s.size() && s.at(i).isSpace()) ++i;
        // A match without a name, or without a '(' after the name, is not a table definition and
        // is skipped.
        if (t.nombre.isEmpty() || i >= s.size() || s.at(i) != QLatin1Char('(')) continue;
        ++i;
        for (const QString& e : elementos(s, i)) {
            // Skipping constraints here keeps columnas and tipos aligned one for one.
            if (esRestriccion(e)) continue;
            qsizetype j = 0;
            const QString columna = identificador(e, j);
            if (columna.isEmpty()) continue;
            t.columnas << columna;
            t.tipos << tipoDeScript(e.mid(j));
        }
        out.push_back(std::move(t));
    }
    return out;
}

const Esquema& delPrograma() {
    // The script is parsed once, on the first call. A resource that cannot be opened gives an
    // empty schema for the life of the program, and diferencias reports that.
    static const Esquema esquema = [] {
        QFile f(QStringLiteral(":/db/local_schema.sql"));
        return f.open(QIODevice::ReadOnly) ? leerScript(QString::fromUtf8(f.readAll())) : Esquema();
    }();
    return esquema;
}

Esquema leerBase(db::Database& base) {
    // This only reads; the unit of work is not committed here.
    const db::UnitOfWork lectura(base);
    db::Statement sql(base, lectura);
    // System tables and views are left out. The left joins keep a table without fields as one row
    // with a null column. Names are trimmed so they compare with those leerScript produces, and
    // rows come sorted by table and then by field position.
    sql.setSql(QStringLiteral(
        "select trim(r.rdb$relation_name) as tabla, trim(f.rdb$field_name) as columna, "
        "t.rdb$field_type as tipo, coalesce(t.rdb$field_sub_type, 0) as subtipo, "
        "coalesce(t.rdb$character_length, t.rdb$field_length, 0) as largo, "
        "coalesce(t.rdb$field_precision, 0) as precision_, coalesce(t.rdb$field_scale, 0) as escala "
        "from rdb$relations r left join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name "
        "left join rdb$fields t on t.rdb$field_name = f.rdb$field_source "
        "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null "
        "order by r.rdb$relation_name, f.rdb$field_position"));
    sql.execute();
    Esquema out;
    for (; !sql.eof(); sql.next()) {
        const QString tabla = sql.field(QStringLiteral("tabla")).asString();
        // All rows of one table arrive together, so a new table starts whenever the name differs
        // from the previous row's.
        if (out.empty() || out.back().nombre != tabla) out.push_back({tabla, {}});
        const db::Field columna = sql.field(QStringLiteral("columna"));
        // The single row of a table without fields adds the table with no columns.
        if (columna.isNull()) continue;
        out.back().columnas << columna.asString();
        // The coalesces in the query make 0 the value of any missing number.
        const auto entero = [&sql](const char* nombre) { return int(sql.field(QLatin1String(nombre)).asInteger()); };
        out.back().tipos << tipoDeBase(entero("tipo"), entero("subtipo"), entero("largo"), entero("precision_"),
                                       entero("escala"));
    }
    return out;
}

namespace {

struct Indice {
    const char* nombre;
    const char* crear;
};
// Each entry pairs an index name, which is looked up in the system tables, with the statement that
// creates it.
const Indice kIndicesAgregados[] = {
    {"liquidacion_periodo", "create index \"liquidacion_periodo\" on \"liquidacion\" (\"periodo\")"},
};

}  // namespace

const QStringList& indicesAgregados() {
    static const QStringList nombres = [] {
        QStringList out;
        for (const Indice& i : kIndicesAgregados) out << QString::fromLatin1(i.nombre);
        return out;
    }();
    return nombres;
}

QStringList agregarIndicesFaltantes(db::Database& base) {
    QStringList hechos;
    for (const Indice& i : kIndicesAgregados) {
        try {
            // Each index gets its own unit of work, so a failure on one still lets the others be
            // tried. Only a creation is committed.
            db::UnitOfWork tr(base);
            db::Statement sql(base, tr);
            sql.setSql(QStringLiteral("select count(*) as n from rdb$indices where rdb$index_name = :nombre"));
            sql.setString(QStringLiteral("nombre"), QString::fromLatin1(i.nombre));
            sql.execute();
            const bool existe = sql.field(QStringLiteral("n")).asInteger() > 0;
            // The statement is closed before it is reused for the creation.
            sql.close();
            // An index already present is skipped and not reported, so a second call makes
            // nothing.
            if (existe) continue;
            sql.setSql(QString::fromLatin1(i.crear));
            sql.execute();
            tr.commit();
            hechos << QString::fromLatin1(i.nombre);
        } catch (const db::DbError&) {
            // Left for the next start; the database works without it.
        }
    }
    return hechos;
}

const QStringList& tablasAgregadas() {
    // Names as the script quotes them, compared exactly with the names leerBase reads.
    static const QStringList tablas = {
        QStringLiteral("deposito"),         QStringLiteral("tasa_interes"),      QStringLiteral("historial_envios"),
        QStringLiteral("historial_lineas"), QStringLiteral("historial_boletas"), QStringLiteral("envio_pendiente"),
    };
    return tablas;
}

namespace {

bool tieneTabla(const Esquema& e, const QString& nombre) {
    return std::any_of(e.begin(), e.end(), [&](const Tabla& t) { return t.nombre == nombre; });
}

}  // namespace

QStringList agregarTablasFaltantes(db::Database& base) {
    QStringList faltan;
    // The database's tables are compared by exact name.
    const Esquema hay = leerBase(base);
    for (const QString& t : tablasAgregadas())
        if (std::none_of(hay.begin(), hay.end(), [&](const Tabla& h) { return h.nombre == t; })) faltan << t;
    // With nothing missing, the script is not read and nothing is run.
    if (faltan.isEmpty()) return {};
    QFile f(QStringLiteral(":/db/local_schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw db::DbError(QStringLiteral("el programa no conoce su esquema"));
    // The script's own statements for those tables and their indexes, in the script's order.
    static const QRegularExpression deTabla(
        QStringLiteral("^\\s*create\\s+(?:table\\s+\"([^\"]+)\"|(?:unique\\s+)?index\\s+\\S+\\s+on\\s+\"([^\"]+)\")"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList sentencias;
    // The text is split at each ';' after comments are removed. The pattern is anchored at the
    // start of each piece, so only pieces that begin with create table or create index are taken.
    for (const QString& sentencia : sinComentarios(QString::fromUtf8(f.readAll())).split(QLatin1Char(';'))) {
        const QRegularExpressionMatch m = deTabla.match(sentencia);
        // Only one of the two groups takes part in a match and the other is empty, so their
        // concatenation is the table's name either way: for 'create unique index x on "deposito"
        // (...)' it is deposito.
        if (m.hasMatch() && faltan.contains(m.captured(1) + m.captured(2))) sentencias << sentencia.trimmed();
    }
    // The pieces are joined back with their separators. The script's order is kept, so each table
    // comes before its indexes.
    db::runSqlScript(base, sentencias.join(QStringLiteral(";\n")) + QLatin1Char(';'));
    return faltan;
}

QStringList agregarTablasFaltantes(const QString& archivo) {
    // An embedded connection with only the user name sysdba and database triggers off. It exists
    // for this call only.
    db::Database base;
    base.setDatabaseName(archivo);
    base.setParams({QStringLiteral("user_name=sysdba")});
    base.setDatabaseTriggers(false);
    base.open();
    return agregarTablasFaltantes(base);
}

Esquema delProgramaPara(const Esquema& encontrado) {
    Esquema out;
    for (const Tabla& t : delPrograma())
        if (!tablasAgregadas().contains(t.nombre) || tieneTabla(encontrado, t.nombre)) out.push_back(t);
    return out;
}

QString diferencias(const Esquema& esperado, const Esquema& encontrado) {
    QStringList out;
    // Each expected table is checked in order. It may be missing, or have a column list that
    // differs in names or order; otherwise, when both sides have types, they are compared column
    // by column, up to the shortest of the three lists. A column-list difference hides that
    // table's type differences.
    for (const Tabla& t : esperado) {
        const auto it =
            std::find_if(encontrado.begin(), encontrado.end(), [&](const Tabla& e) { return e.nombre == t.nombre; });
        if (it == encontrado.end()) {
            out << QStringLiteral("falta la tabla \"%1\"").arg(t.nombre);
        } else if (it->columnas != t.columnas)
            out << QStringLiteral("la tabla \"%1\" tiene las columnas (%2) en lugar de (%3)")
                       .arg(t.nombre, it->columnas.join(QStringLiteral(", ")), t.columnas.join(QStringLiteral(", ")));
        else if (!it->tipos.isEmpty() && !t.tipos.isEmpty())
            for (qsizetype i = 0; i < t.columnas.size() && i < t.tipos.size() && i < it->tipos.size(); ++i)
                if (it->tipos[i] != t.tipos[i])
                    out << QStringLiteral("la columna \"%1\" de la tabla \"%2\" es de tipo %3 en lugar de %4")
                               .arg(t.columnas[i], t.nombre, it->tipos[i], t.tipos[i]);
    }
    // A table the program does not know has no business in its database.
    for (const Tabla& e : encontrado)
        if (std::none_of(esperado.begin(), esperado.end(), [&](const Tabla& t) { return t.nombre == e.nombre; }))
            out << QStringLiteral("la tabla \"%1\" no es de este programa").arg(e.nombre);
    // An empty expected schema means the program's script could not be read, and then every found
    // table is also reported as unknown.
    if (esperado.empty()) out << QStringLiteral("el programa no conoce su esquema");
    // The result is empty when nothing differs, and holds one line per finding otherwise.
    return out.join(QLatin1Char('\n'));
}

}  // namespace esquema
