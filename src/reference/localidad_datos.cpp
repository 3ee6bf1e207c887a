#include "reference/localidad_datos.h"

#include "data/statement.h"

namespace localidad_datos {

namespace {
const char* kSelect[] = {"select * from \"localidad\"", "order by \"codigo\""};
const char* kModify[] = {
    "UPDATE \"localidad\"",
    "SET",
    "  \"localidad\".\"nombre\" = :nombre,",
    "  \"localidad\".\"codpostal\" = :codpostal,",
    "  \"localidad\".\"provincia\" = :provincia",
    "WHERE",
    "  \"localidad\".\"codigo\" = :OLD_codigo",
};
}  // namespace

std::vector<Localidad> leerTodas(db::Statement& MDOlocalidad) {
    MDOlocalidad.clear();
    for (const char* line : kSelect) MDOlocalidad.add(QString::fromUtf8(line));
    MDOlocalidad.execute();
    std::vector<Localidad> rows;
    auto s = [&MDOlocalidad](const char* column) { return MDOlocalidad.field(QString::fromLatin1(column)).asString(); };
    while (!MDOlocalidad.eof()) {
        rows.push_back({s("codigo"), s("nombre"), s("codpostal"), s("provincia")});
        MDOlocalidad.next();
    }
    MDOlocalidad.close();
    return rows;
}

void modificar(db::Statement& MDOlocalidad, const QString& codigoAnterior, const Localidad& nueva) {
    MDOlocalidad.clear();
    for (const char* line : kModify) MDOlocalidad.add(QString::fromUtf8(line));
    MDOlocalidad.setString(QStringLiteral("nombre"), nueva.nombre);
    MDOlocalidad.setString(QStringLiteral("codpostal"), nueva.codpostal);
    MDOlocalidad.setString(QStringLiteral("provincia"), nueva.provincia);
    MDOlocalidad.setString(QStringLiteral("OLD_codigo"), codigoAnterior);
    MDOlocalidad.execute();
    MDOlocalidad.close();
}

}  // namespace localidad_datos
