#include "reference/empresa_datos.h"

#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace empresa_datos {

DatosEmpresa::DatosEmpresa(db::Transaction& tempresa, db::Statement& sqlempresa)
    : tempresa_(tempresa), sqlempresa_(sqlempresa) {}

Empresa DatosEmpresa::cargar() {
    db::RollbackOnExit fin(tempresa_);
    tempresa_.setActive(true);
    sqlempresa_.setSql(QStringLiteral("select * from \"empresa\""));
    sqlempresa_.execute();
    auto s = [this](const char* column) { return sqlempresa_.field(QString::fromLatin1(column)).asString(); };
    // With no company row every field reads empty.
    Empresa e{s("cuit"), s("nombre"), s("domicilio"), s("localidad"), s("telefono"), s("email")};
    sqlempresa_.close();
    tempresa_.setActive(false);
    return e;
}

std::optional<QString> DatosEmpresa::nombreLocalidad(const QString& codigo) {
    db::RollbackOnExit fin(tempresa_);
    tempresa_.setActive(true);
    sqlempresa_.setSql(QStringLiteral("select \"nombre\" from \"localidad\" where \"codigo\" = :co"));
    sqlempresa_.setString(QStringLiteral("co"), codigo);
    sqlempresa_.execute();
    std::optional<QString> nombre;
    if (sqlempresa_.recordCount() > 0) nombre = sqlempresa_.field(QStringLiteral("nombre")).asString();
    sqlempresa_.close();
    tempresa_.setActive(false);
    return nombre;
}

bool DatosEmpresa::grabar(const Empresa& e) {
    tempresa_.setActive(true);
    try {
        // The old row goes only together with the new one: a failure of either statement
        // undoes both, so the deletion is never committed on its own.
        const db::RollbackOnExit fin(tempresa_);
        sqlempresa_.setSql(QStringLiteral("delete from \"empresa\""));
        sqlempresa_.execute();
        sqlempresa_.close();
        sqlempresa_.setSql(QStringLiteral("insert into \"empresa\" values(:c,:n,:d,:l,:t,:m)"));
        sqlempresa_.setString(QStringLiteral("c"), e.cuit);
        sqlempresa_.setString(QStringLiteral("n"), e.nombre);
        sqlempresa_.setString(QStringLiteral("d"), e.domicilio);
        sqlempresa_.setString(QStringLiteral("l"), e.localidad);
        sqlempresa_.setString(QStringLiteral("t"), e.telefono);
        sqlempresa_.setString(QStringLiteral("m"), e.email);
        sqlempresa_.execute();
        sqlempresa_.close();
        tempresa_.commit();
    } catch (const db::DbError&) {
        return false;
    }
    tempresa_.setActive(false);
    return true;
}

}  // namespace empresa_datos
