#include "tablas/historial_envios.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace historial_envios {

namespace {

Fila leer(const db::Statement& st) {
    const auto campo = [&st](const char* n) { return st.field(QLatin1String(n)); };
    Fila f;
    f.periodo = campo("periodo").asString();
    f.numero = int(campo("numero").asInteger());
    f.fecha = campo("fecha").asDateTime();
    f.legajos = int(campo("legajos").asInteger());
    f.lineas = int(campo("lineas").asInteger());
    f.sueldos = campo("sueldos").asMoney();
    f.cuotas = campo("cuotas").asMoney();
    f.contribuciones = campo("contribuciones").asMoney();
    f.servicios = campo("servicios").asMoney();
    f.ajustes = campo("ajustes").asMoney();
    f.archivo = campo("archivo").asString();
    f.sha256 = campo("sha256").asString();
    return f;
}

}  // namespace

int siguienteNumero(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select coalesce(max(\"numero\"), 0) + 1 as \"n\" from \"historial_envios\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    return int(st.field(QStringLiteral("n")).asInteger());
}

void agregar(db::Transaction& tr, const Fila& f) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "insert into \"historial_envios\" values(:p,:n,:f,:leg,:lin,:sdo,:cta,:con,:serv,:aj,:arch,:sha)"));
    st.setString(QStringLiteral("p"), f.periodo);
    st.setInteger(QStringLiteral("n"), f.numero);
    st.setDateTime(QStringLiteral("f"), f.fecha);
    st.setInteger(QStringLiteral("leg"), f.legajos);
    st.setInteger(QStringLiteral("lin"), f.lineas);
    st.setMoney(QStringLiteral("sdo"), f.sueldos);
    st.setMoney(QStringLiteral("cta"), f.cuotas);
    st.setMoney(QStringLiteral("con"), f.contribuciones);
    st.setMoney(QStringLiteral("serv"), f.servicios);
    st.setMoney(QStringLiteral("aj"), f.ajustes);
    st.setString(QStringLiteral("arch"), f.archivo);
    st.setString(QStringLiteral("sha"), f.sha256);
    st.execute();
}

std::vector<Fila> delPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" where \"periodo\" = :p order by \"numero\""));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    std::vector<Fila> out;
    for (; !st.eof(); st.next()) out.push_back(leer(st));
    return out;
}

std::vector<Fila> todos(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" order by \"periodo\", \"numero\""));
    st.execute();
    std::vector<Fila> out;
    for (; !st.eof(); st.next()) out.push_back(leer(st));
    return out;
}

std::optional<Fila> buscar(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" where \"periodo\" = :p and \"numero\" = :n"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
    if (st.eof()) return std::nullopt;
    return leer(st);
}

std::vector<Resumen> resumenPorPeriodo(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select \"periodo\", count(*) as \"envios\", max(\"fecha\") as \"ultimo\" from \"historial_envios\" "
        "group by \"periodo\""));
    st.execute();
    std::vector<Resumen> out;
    for (; !st.eof(); st.next())
        out.push_back({st.field(QStringLiteral("periodo")).asString(),
                       int(st.field(QStringLiteral("envios")).asInteger()),
                       st.field(QStringLiteral("ultimo")).asDateTime()});
    return out;
}

}  // namespace historial_envios
