#include "reference/buscador_datos.h"

#include "data/statement.h"

namespace buscador_datos {

namespace {
const Modo kModos[] = {
    {"concepto", "Busqueda de Conceptos",
     "select * from \"conceptos\" where upper(\"nombre\") like :nomm order by \"nombre\"", true},
    {"localidad", "Busqueda en localidades",
     "select * from \"localidad\" where upper(\"nombre\") like :nommm order by \"nombre\"", true},
    {"afiliado", "Buscando Legajos",
     "select \"cuil\",\"nombre\",\"nro_afiliado\" from \"legajos\" where upper(\"nombre\") like :nomm order by "
     "\"nombre\"",
     true},
    {"periodo", "Buscando Periodos no enviados",
     "select \"periodo\",\"fecha_liq\",\"importe\" from \"enviado\" where \"enviado\" = 0 order by \"fecha_liq\"",
     false},
};
}  // namespace

const Modo* modoDe(const QString& tipo) {
    for (const Modo& m : kModos)
        if (tipo == QLatin1String(m.tipo)) return &m;
    return nullptr;
}

void prepararConsulta(db::Statement& st, const Modo& modo, const QString& patron) {
    st.setSql(QString::fromUtf8(modo.sql));
    // The parameter names differ between modes: it is set by position.
    if (modo.conParametro) st.setStringAt(0, patron);
}

Filas leerFilas(db::Statement& st) {
    Filas r;
    st.execute();
    r.nombres = st.fieldNames();
    while (!st.eof()) {
        std::vector<QVariant> row;
        row.reserve(r.nombres.size());
        for (int i = 0; i < r.nombres.size(); ++i) row.push_back(st.field(i).value());
        r.filas.push_back(std::move(row));
        st.next();
    }
    st.close();
    return r;
}

}  // namespace buscador_datos
