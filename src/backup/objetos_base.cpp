/*
 * Describes the user-defined objects of a Firebird database by reading its system tables, and
 * compares two such descriptions. Each object becomes an entry holding a key, a description of its
 * shape, a phrase the user reads, and the table it belongs to. describir runs the readers in a
 * fixed order inside one read-only transaction. delPrograma builds the program's own description
 * once, from its embedded schema script applied to a new database in a temporary folder.
 * diferencias matches entries by key and turns every foreign, altered or missing object into one
 * text line; ajenos runs both steps for a given database.
 */
#include "backup/objetos_base.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <functional>
#include <optional>

#include "core/esquema_local.h"
#include "plataforma/archivo_privado.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/script.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace objetos {

namespace {

// Quotes a name for the phrases shown to the user. A double quote inside the name is left as it
// is.
QString entre(const QString& nombre) { return QLatin1Char('"') + nombre + QLatin1Char('"'); }

// The name the engine gave an index or a constraint that the script did not name.
bool nombreDelMotor(const QString& nombre) {
    // Such names can differ between two databases built from the same script. For these, the
    // readers key the object by its shape instead of its name.
    return nombre.startsWith(QLatin1String("RDB$")) || nombre.startsWith(QLatin1String("INTEG_"));
}

// Reads system tables in one transaction, rolled back when it ends: nothing is written.
class Lector {
public:
    // Every query runs in this one read-committed transaction, which rolls back when the Lector is
    // destroyed. The Lector must outlive every filas call.
    explicit Lector(db::Database& base)
        : tr_(base, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback), sql_(base, tr_) {}

    // Calls cadaFila once per row, while the statement sits on that row. It then closes the
    // statement so the same statement can take the next query.
    void filas(const char* texto, const std::function<void(const db::Statement&)>& cadaFila) {
        sql_.setSql(QString::fromLatin1(texto));
        sql_.execute();
        for (; !sql_.eof(); sql_.next()) cadaFila(sql_);
        sql_.close();
    }

private:
    db::Transaction tr_;
    db::Statement sql_;
};

// Values are trimmed again so that padded text compares equal when it becomes part of a key.
QString texto(const db::Statement& s, const char* campo) { return s.field(QLatin1String(campo)).asString().trimmed(); }
qint64 numero(const db::Statement& s, const char* campo) { return s.field(QLatin1String(campo)).asInteger(); }

// Keys a table or view by name, and puts that name in the table field; diferencias builds its sets
// of known and found tables from these entries. The description holds the view flag, the external
// file and the relation type, so a change to any of them reports the table as defined differently.
void tablas(Lector& l, Objetos& out) {
    l.filas(
        "select trim(rdb$relation_name) as nombre, iif(rdb$view_blr is null, 0, 1) as vista, "
        "coalesce(trim(rdb$external_file), '') as externo, coalesce(rdb$relation_type, 0) as tipo "
        "from rdb$relations where coalesce(rdb$system_flag, 0) = 0",
        [&](const db::Statement& s) {
            const QString nombre = texto(s, "nombre"), externo = texto(s, "externo");
            const bool vista = numero(s, "vista") != 0;
            const QString frase = vista                ? QStringLiteral("la vista %1")
                                  : !externo.isEmpty() ? QStringLiteral("la tabla externa %1")
                                                       : QStringLiteral("la tabla %1");
            out.push_back({QStringLiteral("tabla|") + nombre,
                           QStringLiteral("%1|%2|%3").arg(vista).arg(externo).arg(numero(s, "tipo")),
                           frase.arg(entre(nombre)), nombre});
        });
}

// Keys each column as "columna|TABLE|COLUMN". The description is twelve numbers, then the
// default's source text, then the domain. The domain is blanked when the engine generated it,
// because such names vary between databases.
void columnas(Lector& l, Objetos& out) {
    l.filas(
        "select trim(rf.rdb$relation_name) as tabla, trim(rf.rdb$field_name) as columna, "
        "coalesce(f.rdb$field_type, 0) as tipo, coalesce(f.rdb$field_sub_type, 0) as subtipo, "
        "coalesce(f.rdb$field_length, 0) as largo, coalesce(f.rdb$character_length, 0) as caracteres, "
        "coalesce(f.rdb$field_precision, 0) as precision_, coalesce(f.rdb$field_scale, 0) as escala, "
        "coalesce(f.rdb$character_set_id, -1) as juego, "
        "coalesce(rf.rdb$collation_id, f.rdb$collation_id, -1) as orden, "
        "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) as no_nula, "
        "cast(coalesce(rf.rdb$default_source, f.rdb$default_source, '') as varchar(1000)) as defecto, "
        "iif(f.rdb$computed_blr is null, 0, 1) as calculada, "
        "iif(f.rdb$validation_blr is null, 0, 1) as condicion, "
        "iif(rf.rdb$field_source starting with 'RDB$', '', trim(rf.rdb$field_source)) as dominio, "
        "coalesce(rf.rdb$identity_type, -1) as identidad "
        "from rdb$relation_fields rf "
        "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "left join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where coalesce(r.rdb$system_flag, 0) = 0",
        [&](const db::Statement& s) {
            const QString tabla = texto(s, "tabla"), columna = texto(s, "columna");
            QStringList d;
            // Collation prefers the column's own setting over its domain's, and nullability
            // likewise; -1 marks "none" for the character set, collation and identity.
            for (const char* c : {"tipo", "subtipo", "largo", "caracteres", "precision_", "escala", "juego", "orden",
                                  "no_nula", "calculada", "condicion", "identidad"})
                d << QString::number(numero(s, c));
            d << texto(s, "defecto") << texto(s, "dominio");
            // A column with a condition is named as such even when it is also computed.
            const QString frase =
                numero(s, "condicion") != 0   ? QStringLiteral("la condicion de la columna %1 de la tabla %2")
                : numero(s, "calculada") != 0 ? QStringLiteral("la columna calculada %1 de la tabla %2")
                                              : QStringLiteral("la columna %1 de la tabla %2");
            out.push_back({QStringLiteral("columna|%1|%2").arg(tabla, columna), d.join(QLatin1Char('|')),
                           frase.arg(entre(columna), entre(tabla)), tabla});
        });
}

void dominios(Lector& l, Objetos& out) {
    // Named domains (the script uses none) and any domain with a condition that runs.
    l.filas(
        "select trim(rdb$field_name) as nombre, iif(rdb$validation_blr is null, 0, 1) as condicion "
        "from rdb$fields where coalesce(rdb$system_flag, 0) = 0 "
        "and (rdb$field_name not starting with 'RDB$' or rdb$validation_blr is not null)",
        [&](const db::Statement& s) {
            // The description is only the condition flag. The table field stays empty, so a domain
            // is never folded into a table's line.
            const QString nombre = texto(s, "nombre");
            out.push_back({QStringLiteral("dominio|") + nombre, QString::number(numero(s, "condicion")),
                           QStringLiteral("el dominio %1").arg(entre(nombre)), QString()});
        });
}

void indices(Lector& l, Objetos& out) {
    QHash<QString, QStringList> segmentos;
    // Segments come in field-position order, so an index's column list keeps the index's own
    // order.
    l.filas(
        "select trim(rdb$index_name) as indice, trim(rdb$field_name) as columna from rdb$index_segments "
        "order by rdb$index_name, rdb$field_position",
        [&](const db::Statement& s) { segmentos[texto(s, "indice")] << texto(s, "columna"); });
    struct Leido {
        QString nombre, tabla, foranea;
        qint64 unico, descendente, calculado;
    };
    std::vector<Leido> leidos;
    QHash<QString, QString> tablaDe;
    l.filas(
        "select trim(rdb$index_name) as nombre, trim(rdb$relation_name) as tabla, "
        "coalesce(rdb$unique_flag, 0) as unico, coalesce(rdb$index_type, 0) as descendente, "
        "iif(rdb$expression_blr is null and rdb$expression_source is null, 0, 1) as calculado, "
        "coalesce(trim(rdb$foreign_key), '') as foranea "
        "from rdb$indices where coalesce(rdb$system_flag, 0) = 0",
        [&](const db::Statement& s) {
            // Rows are kept first, because forma looks up the table of any index, including one
            // met later in the query, such as the index a foreign key refers to.
            leidos.push_back({texto(s, "nombre"), texto(s, "tabla"), texto(s, "foranea"), numero(s, "unico"),
                              numero(s, "descendente"), numero(s, "calculado")});
            tablaDe[leidos.back().nombre] = leidos.back().tabla;
        });
    // An index is the same when it covers the same columns the same way, whatever its made-up name.
    const auto forma = [&](const QString& indice) {
        return tablaDe.value(indice) + QLatin1Char('(') + segmentos.value(indice).join(QLatin1Char(',')) +
               QLatin1Char(')');
    };
    for (const Leido& i : leidos) {
        // An engine-named index is keyed by its shape. For example, RDB$PRIMARY5 on CLIENTES over
        // ID becomes "indice|CLIENTES|(CLIENTES(ID))", which matches whatever number the other
        // database gave it.
        const QString clave = nombreDelMotor(i.nombre) ? QStringLiteral("indice|%1|(%2)").arg(i.tabla, forma(i.nombre))
                                                       : QStringLiteral("indice|%1|%2").arg(i.tabla, i.nombre);
        // The last field is the referenced index's table and columns, so retargeting a foreign key
        // changes the description. It stays empty when there is no foreign key.
        const QString descripcion = QStringLiteral("%1|%2|%3|%4|%5")
                                        .arg(i.unico)
                                        .arg(i.descendente)
                                        .arg(i.calculado)
                                        .arg(forma(i.nombre), i.foranea.isEmpty() ? QString() : forma(i.foranea));
        const QString frase = i.calculado != 0 ? QStringLiteral("el indice calculado %1 de la tabla %2")
                                               : QStringLiteral("el indice %1 de la tabla %2");
        out.push_back({clave, descripcion, frase.arg(entre(i.nombre), entre(i.tabla)), i.tabla});
    }
}

void restricciones(Lector& l, Objetos& out) {
    QHash<QString, QStringList> segmentos;
    // The segments are read again here, because each reader is self-contained. Constraints without
    // an index (such as CHECK) get an empty column list.
    l.filas(
        "select trim(rdb$index_name) as indice, trim(rdb$field_name) as columna from rdb$index_segments "
        "order by rdb$index_name, rdb$field_position",
        [&](const db::Statement& s) { segmentos[texto(s, "indice")] << texto(s, "columna"); });
    // A column's NOT NULL is part of the column.
    l.filas(
        "select trim(c.rdb$constraint_name) as nombre, trim(c.rdb$constraint_type) as tipo, "
        "trim(c.rdb$relation_name) as tabla, coalesce(trim(c.rdb$index_name), '') as indice, "
        "coalesce(trim(rc.rdb$update_rule), '') as al_cambiar, coalesce(trim(rc.rdb$delete_rule), '') as al_borrar, "
        "coalesce(trim(ru.rdb$relation_name), '') as referida "
        "from rdb$relation_constraints c "
        "left join rdb$ref_constraints rc on rc.rdb$constraint_name = c.rdb$constraint_name "
        "left join rdb$relation_constraints ru on ru.rdb$constraint_name = rc.rdb$const_name_uq "
        "where c.rdb$constraint_type <> 'NOT NULL'",
        [&](const db::Statement& s) {
            const QString nombre = texto(s, "nombre"), tipo = texto(s, "tipo"), tabla = texto(s, "tabla");
            const QString columnas = segmentos.value(texto(s, "indice")).join(QLatin1Char(','));
            // An engine-named constraint is keyed by table, type and columns. For example,
            // INTEG_12, a FOREIGN KEY on FACTURAS(CLIENTE), becomes "restriccion|FACTURAS|FOREIGN
            // KEY|(CLIENTE)".
            const QString clave = nombreDelMotor(nombre)
                                      ? QStringLiteral("restriccion|%1|%2|(%3)").arg(tabla, tipo, columnas)
                                      : QStringLiteral("restriccion|%1|%2").arg(tabla, nombre);
            // The description holds the type, the columns, the referenced table and the update and
            // delete rules. The referenced table comes through the unique constraint that the
            // foreign key names.
            out.push_back(
                {clave,
                 QStringList{tipo, columnas, texto(s, "referida"), texto(s, "al_cambiar"), texto(s, "al_borrar")}.join(
                     QLatin1Char('|')),
                 QStringLiteral("la restriccion %1 de la tabla %2").arg(entre(nombre), entre(tabla)), tabla});
        });
}

void disparadores(Lector& l, Objetos& out) {
    // Every one, the engine's own included: a fresh database has exactly those.
    l.filas(
        "select trim(rdb$trigger_name) as nombre, coalesce(trim(rdb$relation_name), '') as tabla, "
        "coalesce(rdb$trigger_type, 0) as tipo, coalesce(rdb$system_flag, 0) as sistema, "
        "coalesce(rdb$trigger_inactive, 0) as inactivo, iif(rdb$engine_name is null, 0, 1) as externo "
        "from rdb$triggers",
        [&](const db::Statement& s) {
            // The table is empty for a database-level trigger. It leads the description, so moving
            // a trigger to another table counts as a change.
            const QString nombre = texto(s, "nombre"), tabla = texto(s, "tabla");
            QStringList d;
            for (const char* c : {"tipo", "sistema", "inactivo", "externo"}) d << QString::number(numero(s, c));
            const QString frase =
                tabla.isEmpty() ? QStringLiteral("el disparador de la base %1").arg(entre(nombre))
                                : QStringLiteral("el disparador %1 de la tabla %2").arg(entre(nombre), entre(tabla));
            out.push_back({QStringLiteral("disparador|") + nombre, tabla + QLatin1Char('|') + d.join(QLatin1Char('|')),
                           frase, tabla});
        });
}

// Objects known by name alone: each kind, the query that lists every one (the engine's own
// too) and how the user reads it.
void porNombre(Lector& l, Objetos& out) {
    // One row of the table below. clave starts the entry's key, and frase receives the quoted
    // name.
    struct Clase {
        const char* clave;
        const char* consulta;  // columns "nombre", "descripcion" and "externa"
        const char* frase;
        bool enPaquete;  // "descripcion" is the package it lives in
    };
    // The "descripcion" column is part of the key. Same-named objects in different packages,
    // character sets or shadows therefore stay apart.
    static const Clase clases[] = {
        {"procedimiento",
         "select trim(rdb$procedure_name) as nombre, coalesce(trim(rdb$package_name), '') as descripcion, 0 as externa "
         "from rdb$procedures",
         "el procedimiento %1", true},
        // A function declared from a library (a UDF) or an external engine reaches outside the database.
        {"funcion",
         "select trim(rdb$function_name) as nombre, coalesce(trim(rdb$package_name), '') as descripcion, "
         "iif(rdb$module_name is null and rdb$engine_name is null, 0, 1) as externa from rdb$functions",
         "la funcion %1", true},
        {"paquete", "select trim(rdb$package_name) as nombre, '' as descripcion, 0 as externa from rdb$packages",
         "el paquete %1", false},
        {"excepcion", "select trim(rdb$exception_name) as nombre, '' as descripcion, 0 as externa from rdb$exceptions",
         "la excepcion %1", false},
        {"generador", "select trim(rdb$generator_name) as nombre, '' as descripcion, 0 as externa from rdb$generators",
         "el generador %1", false},
        {"filtro",
         "select trim(rdb$function_name) as nombre, rdb$input_sub_type || '>' || rdb$output_sub_type as descripcion, "
         "0 as externa from rdb$filters",
         "el filtro de blobs %1", false},
        {"intercalacion",
         "select trim(rdb$collation_name) as nombre, rdb$character_set_id as descripcion, 0 as externa "
         "from rdb$collations",
         "la intercalacion %1", false},
        {"juego",
         "select trim(rdb$character_set_name) as nombre, '' as descripcion, 0 as externa from rdb$character_sets",
         "el juego de caracteres %1", false},
        {"rol", "select trim(rdb$role_name) as nombre, '' as descripcion, 0 as externa from rdb$roles", "el rol %1",
         false},
        {"archivo",
         "select trim(rdb$file_name) as nombre, coalesce(rdb$shadow_number, 0) as descripcion, 0 as externa "
         "from rdb$files",
         "el archivo %1 de la base", false},
        {"correspondencia",
         "select trim(rdb$map_name) as nombre, '' as descripcion, 0 as externa from rdb$auth_mapping",
         "la correspondencia de usuarios %1", false},
    };
    // Keys are "kind|descripcion|name". The description is only the external flag, and the table
    // field stays empty, so these objects are never folded into a table's line.
    for (const Clase& c : clases)
        l.filas(c.consulta, [&](const db::Statement& s) {
            const QString nombre = texto(s, "nombre"), descripcion = texto(s, "descripcion");
            const bool externa = numero(s, "externa") != 0;
            // Only the function query can set "externa", and the external phrase then replaces the
            // kind's own phrase.
            QString frase = externa ? QStringLiteral("la funcion externa %1").arg(entre(nombre))
                                    : QString::fromLatin1(c.frase).arg(entre(nombre));
            if (c.enPaquete && !descripcion.isEmpty())
                frase += QStringLiteral(" del paquete %1").arg(entre(descripcion));
            out.push_back({QString::fromLatin1(c.clave) + QLatin1Char('|') + descripcion + QLatin1Char('|') + nombre,
                           QString::number(externa), frase, QString()});
        });
}

void permisos(Lector& l, Objetos& out) {
    // What the owner of an object holds on it is the engine's doing; the owner's name is the
    // account that restored or created the database, so it is compared as "the owner".
    l.filas(
        "select trim(p.rdb$user) as usuario, coalesce(p.rdb$user_type, 0) as tipo_usuario, "
        "trim(p.rdb$privilege) as permiso, coalesce(p.rdb$grant_option, 0) as opcion, "
        "trim(p.rdb$relation_name) as objeto, coalesce(trim(p.rdb$field_name), '') as campo, "
        "coalesce(p.rdb$object_type, 0) as tipo_objeto, "
        "iif(trim(p.rdb$user) = coalesce(trim(r.rdb$owner_name), trim(d.rdb$owner_name)), 1, 0) as dueno "
        "from rdb$user_privileges p "
        "left join rdb$relations r on r.rdb$relation_name = p.rdb$relation_name and p.rdb$object_type = 0 "
        "cross join (select rdb$owner_name from rdb$relations where rdb$relation_name = 'RDB$DATABASE') d",
        [&](const db::Statement& s) {
            // "dueno" compares the grantee with the relation's owner; when the object is no
            // relation, the left join yields null and the database owner is used instead.
            const QString usuario = texto(s, "usuario"), objeto = texto(s, "objeto");
            const bool dueno = numero(s, "dueno") != 0;
            // The owner's use of what the engine named (the domain under each column, the
            // system tables) comes and goes with those, which are compared on their own.
            if (dueno && objeto.startsWith(QLatin1String("RDB$"))) return;
            // Every field goes into the key and the description stays empty. A privilege therefore
            // shows up only as foreign or missing, never as altered. Writing "<dueno>" for the
            // owner lets a database owned by another account match the reference built as sysdba.
            const QString clave = QStringList{QStringLiteral("permiso"),
                                              dueno ? QStringLiteral("<dueno>") : usuario,
                                              QString::number(numero(s, "tipo_usuario")),
                                              texto(s, "permiso"),
                                              QString::number(numero(s, "opcion")),
                                              objeto,
                                              texto(s, "campo"),
                                              QString::number(numero(s, "tipo_objeto"))}
                                      .join(QLatin1Char('|'));
            // Only privileges on relations (object type 0) carry a table, so only those can be
            // folded into a foreign or missing table's line.
            out.push_back({clave, QString(),
                           QStringLiteral("el permiso de %1 sobre %2").arg(entre(usuario), entre(objeto)),
                           numero(s, "tipo_objeto") == 0 ? objeto : QString()});
        });
}

Objetos construirReferencia(const QString& carpetaDeTrabajo) {
    int numero = 0;
    // On failure the folder is empty, and numero holds the error code that goes into the thrown
    // error.
    const QString carpeta = privado::carpetaTemporal(carpetaDeTrabajo, QStringLiteral("referencia-"), &numero);
    if (carpeta.isEmpty()) throw db::DbError(QDir::toNativeSeparators(carpetaDeTrabajo), {}, numero);
    // quitar is declared before base, so it is destroyed after it. The folder is removed once the
    // database object is gone, whether the function returns or throws.
    struct Quitar {
        QString ruta;
        ~Quitar() { privado::quitarCarpeta(ruta); }
    } quitar{carpeta};
    // The schema script is read from the program's resources; without it there is no reference to
    // compare with.
    QFile script(QStringLiteral(":/db/local_schema.sql"));
    if (!script.open(QIODevice::ReadOnly)) throw db::DbError(QStringLiteral("el programa no conoce su esquema"));
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("referencia.fdb"));
    const QStringList params{QStringLiteral("user_name=sysdba")};
    // The new database is created, opened with the same parameters, filled by the script and then
    // described by the same readers as any other database.
    db::Database::createDatabase(archivo, params);
    db::Database base;
    base.setDatabaseName(archivo);
    base.setParams(params);
    base.open();
    db::runSqlScript(base, QString::fromUtf8(script.readAll()));
    Objetos out = describir(base);
    base.close();
    return out;
}

}  // namespace

// The readers append in this order, and diferencias keeps that order in its lines: tables first,
// then their members, then named objects and privileges.
Objetos describir(db::Database& base) {
    Objetos out;
    Lector l(base);
    tablas(l, out);
    columnas(l, out);
    dominios(l, out);
    indices(l, out);
    restricciones(l, out);
    disparadores(l, out);
    porNombre(l, out);
    permisos(l, out);
    return out;
}

// Both hashes point into the two lists, so the lists must outlive this call. With duplicate keys,
// the last entry wins. The result is empty when nothing differs.
QString diferencias(const Objetos& programa, const Objetos& encontrado) {
    QHash<QString, const Objeto*> delPrograma, hallados;
    QSet<QString> tablasDelPrograma, tablasHalladas;
    for (const Objeto& o : programa) {
        delPrograma.insert(o.clave, &o);
        if (o.clave.startsWith(QLatin1String("tabla|"))) tablasDelPrograma.insert(o.tabla);
    }
    for (const Objeto& o : encontrado) {
        hallados.insert(o.clave, &o);
        if (o.clave.startsWith(QLatin1String("tabla|"))) tablasHalladas.insert(o.tabla);
    }
    QStringList out;
    for (const Objeto& o : encontrado) {
        const Objeto* p = delPrograma.value(o.clave);
        if (!p) {
            // The columns of a table the program does not know are that table's line.
            if (o.clave.startsWith(QLatin1String("columna|")) && !tablasDelPrograma.contains(o.tabla)) continue;
            if (o.clave.startsWith(QLatin1String("permiso|<dueno>|")) && !tablasDelPrograma.contains(o.tabla)) continue;
            out << o.frase + QStringLiteral(" no es de este programa");
        } else if (p->descripcion != o.descripcion) {
            out << o.frase + QStringLiteral(" no es como la define este programa");
        }
    }
    QSet<QString> indicesAgregados;
    for (const QString& i : esquema::indicesAgregados()) indicesAgregados.insert(i);
    for (const Objeto& p : programa) {
        if (hallados.contains(p.clave)) continue;
        const bool esTabla = p.clave.startsWith(QLatin1String("tabla|"));
        // A table added to the schema later is made, with all that belongs to it, on opening;
        // what belongs to any other missing table is that table's line.
        if (!p.tabla.isEmpty() && !tablasHalladas.contains(p.tabla) &&
            (!esTabla || esquema::tablasAgregadas().contains(p.tabla)))
            continue;
        // The third key field is either the index name or, for an engine-named index, its shape.
        // This is what esquema::indicesAgregados lists.
        if (p.clave.startsWith(QLatin1String("indice|")) &&
            indicesAgregados.contains(p.clave.section(QLatin1Char('|'), 2)))
            continue;
        out << QStringLiteral("falta ") + p.frase;
    }
    // Distinct keys can share a phrase. For example, two privileges of one user on one object both
    // read "el permiso de X sobre Y", and only one line remains.
    out.removeDuplicates();
    return out.join(QLatin1Char('\n'));
}

// The folder passed on later calls is not used once the reference exists. If building the
// reference throws, it stays unset, and the next call tries again.
const Objetos& delPrograma(const QString& carpetaDeTrabajo) {
    // The script is the program's own and does not change while it runs.
    static std::optional<Objetos> referencia;
    if (!referencia) referencia = construirReferencia(carpetaDeTrabajo);
    return *referencia;
}

// Empty when the database holds exactly what the program's schema makes; otherwise one line per
// difference.
QString ajenos(db::Database& base, const QString& carpetaDeTrabajo) {
    return diferencias(delPrograma(carpetaDeTrabajo), describir(base));
}

}  // namespace objetos
