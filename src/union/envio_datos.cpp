#include "union/envio_datos.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace envio {

EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, db::Statement& sqlexporta, const QString& periodo) {
    sqlexporta.setSql(QStringLiteral("select * from \"enviado\" where \"periodo\" = :p"));
    sqlexporta.setString(QStringLiteral("p"), periodo);
    texporta.setActive(true);
    sqlexporta.execute();
    EstadoLocalPeriodo estado = EstadoLocalPeriodo::NoLiquidado;
    if (sqlexporta.recordCount() > 0)
        estado = sqlexporta.field(QStringLiteral("enviado")).asInteger() == 1 ? EstadoLocalPeriodo::Enviado
                                                                              : EstadoLocalPeriodo::Liquidado;
    sqlexporta.close();
    return estado;
}

}  // namespace envio
