#include "tablas/historial_lineas.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace historial_lineas {

namespace {

Fila leer(const db::Statement& st) {
    const auto campo = [&st](const char* n) { return st.field(QLatin1String(n)); };
    Fila f;
    f.periodo = campo("periodo").asString();
    f.numero = int(campo("numero").asInteger());
    f.cuil = campo("cuil").asString();
    f.nombre = campo("nombre").asString();
    f.afiliado = int(campo("afiliado").asInteger());
    f.sueldo = campo("sueldo").asMoney();
    f.cuota_sindical = campo("cuota_sindical").asMoney();
    f.contribucion_solidaria = campo("contribucion_solidaria").asMoney();
    f.servicios = campo("servicios").asMoney();
    f.ajustes = campo("ajustes").asMoney();
    return f;
}

std::vector<Fila> todas(db::Statement& st) {
    st.execute();
    std::vector<Fila> out;
    for (; !st.eof(); st.next()) out.push_back(leer(st));
    return out;
}

}  // namespace

void agregar(db::Transaction& tr, const std::vector<Fila>& filas) {
    // One prepared statement for every row: on the local file a row costs no round trip.
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("insert into \"historial_lineas\" values(:p,:n,:c,:nom,:af,:s,:cs,:csol,:serv,:aj)"));
    for (const Fila& f : filas) {
        st.setString(QStringLiteral("p"), f.periodo);
        st.setInteger(QStringLiteral("n"), f.numero);
        st.setString(QStringLiteral("c"), f.cuil);
        st.setString(QStringLiteral("nom"), f.nombre);
        st.setInteger(QStringLiteral("af"), f.afiliado);
        st.setMoney(QStringLiteral("s"), f.sueldo);
        st.setMoney(QStringLiteral("cs"), f.cuota_sindical);
        st.setMoney(QStringLiteral("csol"), f.contribucion_solidaria);
        st.setMoney(QStringLiteral("serv"), f.servicios);
        st.setMoney(QStringLiteral("aj"), f.ajustes);
        st.execute();
    }
}

std::vector<Fila> delEnvio(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select * from \"historial_lineas\" where \"periodo\" = :p and \"numero\" = :n order by \"cuil\""));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    return todas(st);
}

std::vector<Fila> deCuil(db::Transaction& tr, const QString& cuil) {
    db::Statement st(tr.database(), tr);
    st.setSql(
        QStringLiteral("select * from \"historial_lineas\" where \"cuil\" = :c order by \"periodo\", \"numero\""));
    st.setString(QStringLiteral("c"), cuil);
    return todas(st);
}

}  // namespace historial_lineas
