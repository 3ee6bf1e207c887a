#include "reference/conceptos_datos.h"

#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace conceptos_datos {

DatosConceptos::DatosConceptos(db::Transaction& Tconcepto, db::Statement& sqlconcepto)
    : Tconcepto_(Tconcepto), sqlconcepto_(sqlconcepto) {}

std::optional<Concepto> DatosConceptos::cargar(const QString& codigo) {
    db::RollbackOnExit fin(Tconcepto_);
    Tconcepto_.setActive(true);
    sqlconcepto_.setSql(QStringLiteral("select * from \"conceptos\" where \"codigo\" = :c"));
    sqlconcepto_.setString(QStringLiteral("c"), codigo);
    sqlconcepto_.execute();
    std::optional<Concepto> c;
    if (sqlconcepto_.recordCount() > 0)
        c = Concepto{sqlconcepto_.field(QStringLiteral("codigo")).asString(),
                     sqlconcepto_.field(QStringLiteral("nombre")).asString(),
                     sqlconcepto_.field(QStringLiteral("valor")).asMoney(),
                     sqlconcepto_.field(QStringLiteral("afiliados")).asInteger() != 0};
    sqlconcepto_.close();
    Tconcepto_.setActive(false);
    return c;
}

bool DatosConceptos::grabar(const Concepto& c) {
    Tconcepto_.setActive(true);
    sqlconcepto_.setSql(QStringLiteral("update or insert into \"conceptos\" values(:c,:n,:i,:a)"));
    sqlconcepto_.setString(QStringLiteral("c"), c.codigo);
    sqlconcepto_.setString(QStringLiteral("n"), c.nombre);
    sqlconcepto_.setMoney(QStringLiteral("i"), c.valor);
    sqlconcepto_.setInteger(QStringLiteral("a"), c.afiliados ? 1 : 0);
    sqlconcepto_.execute();
    sqlconcepto_.close();
    return confirmar();
}

bool DatosConceptos::borrar(const QString& codigo) {
    Tconcepto_.setActive(true);
    sqlconcepto_.setSql(QStringLiteral("delete from \"conceptos\" where \"codigo\" = :c"));
    sqlconcepto_.setString(QStringLiteral("c"), codigo);
    sqlconcepto_.execute();
    sqlconcepto_.close();
    return confirmar();
}

bool DatosConceptos::confirmar() {
    try {
        const db::RollbackOnExit fin(Tconcepto_);
        Tconcepto_.commit();
    } catch (const db::DbError&) {
        return false;
    }
    Tconcepto_.setActive(false);
    return true;
}

}  // namespace conceptos_datos
