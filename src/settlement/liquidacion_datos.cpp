#include "settlement/liquidacion_datos.h"

#include <QHash>

#include "data/batch.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "settlement/retenciones.h"

namespace settlement {

CargaHoja cargarHoja(db::Transaction& tliq, db::Statement& sqlliq) {
    CargaHoja carga;
    db::RollbackOnExit fin(tliq);
    tliq.setActive(true);
    sqlliq.setSql(QStringLiteral("select * from \"conceptos\" order by \"codigo\""));
    sqlliq.execute();
    while (!sqlliq.eof()) {
        carga.conceptos.push_back({int(sqlliq.field(QStringLiteral("codigo")).asInteger()),
                                   int(sqlliq.field(QStringLiteral("afiliados")).asInteger()),
                                   db::Decimal(sqlliq.field(QStringLiteral("valor")).asMoney())});
        sqlliq.next();
    }
    sqlliq.close();
    sqlliq.setSql(QStringLiteral("select * from \"legajos\" where \"motivo_baja\" = -1 order by \"cuil\""));
    sqlliq.execute();
    while (!sqlliq.eof()) {
        carga.legajos.push_back({sqlliq.field(QStringLiteral("cuil")).asString(),
                                 sqlliq.field(QStringLiteral("nombre")).asString(),
                                 sqlliq.field(QStringLiteral("afiliado")).asInteger() == 1});
        sqlliq.next();
    }
    sqlliq.close();
    tliq.setActive(false);
    return carga;
}

QString cuitEmpresa(db::Transaction& tliq) {
    db::RollbackOnExit fin(tliq);
    tliq.setActive(true);
    const QStringList cuits = tablas::empresa::cuits(tliq);
    QString cuit = cuits.isEmpty() ? QString() : cuits.first().trimmed();
    tliq.setActive(false);
    return cuit;
}

FinGrabacion grabarLiquidacion(db::Transaction& tliq, db::Statement& sqlliq, const QString& periodo,
                               const std::vector<LineaHoja>& lineas, db::Money importe, const QDate& hoy,
                               const std::function<bool(bool enviado)>& reemplazar) {
    db::RollbackOnExit fin(tliq);
    tliq.setActive(true);
    sqlliq.setSql(QStringLiteral("select * from \"enviado\" where \"periodo\" = :p"));
    sqlliq.setString(QStringLiteral("p"), periodo);
    sqlliq.execute();
    if (sqlliq.recordCount() > 0) {
        const bool enviado = sqlliq.field(QStringLiteral("enviado")).asInteger() == 1;
        sqlliq.close();
        if (!reemplazar(enviado)) {
            tliq.setActive(false);
            return FinGrabacion::NoReemplaza;
        }
    }
    sqlliq.close();

    sqlliq.setSql(QStringLiteral("delete from \"liquidacion\" where \"periodo\" = :p"));
    sqlliq.setString(QStringLiteral("p"), periodo);
    sqlliq.execute();
    sqlliq.setSql(QStringLiteral("delete from \"enviado\" where \"periodo\" = :p"));
    sqlliq.setString(QStringLiteral("p"), periodo);
    sqlliq.execute();

    // Stored amounts keep four decimals, a half to even; an amount no column can hold raises
    // before anything is committed.
    db::Batch insertar(sqlliq,
                       {{QStringLiteral("p"), QStringLiteral("varchar(4)")},
                        {QStringLiteral("c"), QStringLiteral("varchar(11)")},
                        {QStringLiteral("s"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("cs"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("csol"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("serv"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("aj"), QStringLiteral("numeric(18,4)")}},
                       QStringLiteral("insert into \"liquidacion\" values(:p,:c,:s,:cs,:csol,:serv,:aj,0)"));
    for (const LineaHoja& l : lineas)
        insertar.add({periodo, l.cuil, l.sueldo.roundHalfEven(), l.cuotaSindical.roundHalfEven(),
                      l.contribucionSolidaria.roundHalfEven(), l.servicios.roundHalfEven(), l.ajustes.roundHalfEven()});
    insertar.finish();

    // A line with cuota sindical is a member's; one without is not. The flags are read in one
    // query and only those that change are written, in the same transaction.
    QHash<QString, qint64> afiliados;
    sqlliq.setSql(QStringLiteral("select \"cuil\", \"afiliado\" from \"legajos\""));
    sqlliq.execute();
    for (; !sqlliq.eof(); sqlliq.next())
        afiliados.insert(sqlliq.field(0).asString(), sqlliq.field(1).isNull() ? -1 : sqlliq.field(1).asInteger());
    sqlliq.close();
    db::Batch afiliacion(
        sqlliq,
        {{QStringLiteral("a"), QStringLiteral("integer")}, {QStringLiteral("c"), QStringLiteral("varchar(11)")}},
        QStringLiteral(
            "update \"legajos\" set \"afiliado\" = :a where \"cuil\" = :c and \"afiliado\" is distinct from :a"),
        db::Batch::kRowsPerBlock, 2);
    for (const LineaHoja& l : lineas) {
        const qint64 a = l.cuotaSindical.isZero() ? 0 : 1;
        const auto actual = afiliados.find(l.cuil);
        if (actual == afiliados.end() || actual.value() == a) continue;
        actual.value() = a;
        afiliacion.add({a, l.cuil});
    }
    afiliacion.finish();

    sqlliq.setSql(QStringLiteral("insert into \"enviado\" values(:p,:fl,:ip,:e,:fe,:i,:d)"));
    sqlliq.setString(QStringLiteral("p"), periodo);
    sqlliq.setDate(QStringLiteral("fl"), hoy);
    sqlliq.setMoney(QStringLiteral("ip"), importe);
    sqlliq.setInteger(QStringLiteral("e"), 0);
    sqlliq.setNull(QStringLiteral("fe"));
    sqlliq.setInteger(QStringLiteral("i"), 0);
    sqlliq.setInteger(QStringLiteral("d"), 0);
    sqlliq.execute();

    tliq.commit();
    return FinGrabacion::Grabada;
}

QStringList corregirImportesGuardados(db::Transaction& tr, db::Statement& st) {
    db::RollbackOnExit fin(tr);
    tr.setActive(true);
    st.setSql(QStringLiteral(
        "select e.\"periodo\", e.\"importe\", sum(l.\"cuota_sindical\") as \"cs\", "
        "sum(l.\"contribucion_solidaria\") as \"csol\", sum(l.\"servicios\") as \"serv\", "
        "sum(l.\"ajustes\") as \"aj\" from \"enviado\" e join \"liquidacion\" l on l.\"periodo\" = e.\"periodo\" "
        "group by e.\"periodo\", e.\"importe\""));
    st.execute();
    std::vector<std::pair<QString, db::Money>> cambios;
    for (; !st.eof(); st.next()) {
        auto m = [&st](const char* c) { return st.field(QString::fromLatin1(c)).asMoney(); };
        const db::Money deposito = importeDeposito(m("cs"), m("csol"), m("serv"), m("aj"));
        if (deposito != m("importe")) cambios.emplace_back(st.field(QStringLiteral("periodo")).asString(), deposito);
    }
    st.close();
    QStringList corregidos;
    if (cambios.empty()) {
        tr.setActive(false);
        return corregidos;
    }
    st.setSql(QStringLiteral("update \"enviado\" set \"importe\" = :i where \"periodo\" = :p"));
    for (const auto& [periodo, importe] : cambios) {
        st.setMoney(QStringLiteral("i"), importe);
        st.setString(QStringLiteral("p"), periodo);
        st.execute();
        corregidos << periodo;
    }
    st.close();
    tr.commit();
    return corregidos;
}

db::Money LineaGuardada::total() const { return totalLinea(cuotaSindical, contribucionSolidaria, servicios, ajustes); }

namespace {

std::vector<LineaGuardada> lineasDelPeriodo(db::Statement& st, const QString& periodo) {
    std::vector<LineaGuardada> lineas;
    st.clear();
    st.add(QStringLiteral("select lq.*,l.\"nombre\",l.\"afiliado\" "));
    st.add(QStringLiteral("from \"liquidacion\" lq "));
    st.add(QStringLiteral("left join \"legajos\" l on l.\"cuil\" = lq.\"cuil\" "));
    st.add(QStringLiteral("where lq.\"periodo\" = :p "));
    st.add(QStringLiteral("order by lq.\"cuil\""));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    while (!st.eof()) {
        LineaGuardada l;
        l.cuil = st.field(QStringLiteral("cuil")).asString();
        l.nombre = st.field(QStringLiteral("nombre")).asString();
        l.afiliado = st.field(QStringLiteral("afiliado")).asInteger() == 1;
        l.sueldo = st.field(QStringLiteral("sueldo")).asMoney();
        l.cuotaSindical = st.field(QStringLiteral("cuota_sindical")).asMoney();
        l.contribucionSolidaria = st.field(QStringLiteral("contribucion_solidaria")).asMoney();
        l.servicios = st.field(QStringLiteral("servicios")).asMoney();
        l.ajustes = st.field(QStringLiteral("ajustes")).asMoney();
        lineas.push_back(std::move(l));
        st.next();
    }
    st.close();
    return lineas;
}

}  // namespace

std::vector<LineaGuardada> leerLineas(db::Transaction& tr, db::Statement& st, const QString& periodo) {
    db::RollbackOnExit fin(tr);
    tr.setActive(true);
    std::vector<LineaGuardada> lineas = lineasDelPeriodo(st, periodo);
    tr.setActive(false);
    return lineas;
}

std::optional<PeriodoRecuperado> recuperarUltimoPeriodo(db::Transaction& tliq, db::Statement& sqlliq) {
    db::RollbackOnExit fin(tliq);
    tliq.setActive(true);
    sqlliq.setSql(QStringLiteral("select * from \"enviado\" order by cast(\"periodo\" as integer) DESC"));
    sqlliq.execute();
    if (sqlliq.recordCount() == 0) {
        sqlliq.close();
        tliq.setActive(false);
        return std::nullopt;
    }
    PeriodoRecuperado r;
    r.periodo = sqlliq.field(QStringLiteral("periodo")).asString();
    sqlliq.close();
    r.lineas = lineasDelPeriodo(sqlliq, r.periodo);
    tliq.setActive(false);
    return r;
}

std::vector<PeriodoGuardado> leerPeriodos(db::Transaction& tvcc, db::Statement& sqltvcc) {
    std::vector<PeriodoGuardado> periodos;
    db::RollbackOnExit fin(tvcc);
    tvcc.setActive(true);
    // Periods sent the same day follow each other in time, the latest first, and not in
    // whatever order the database returns them.
    sqltvcc.setSql(
        QStringLiteral("select * from \"enviado\" order by \"fecha_envio\" DESC , "
                       "substring(\"periodo\" from 3 for 2) DESC, substring(\"periodo\" from 1 for 2) DESC"));
    sqltvcc.execute();
    while (!sqltvcc.eof()) {
        periodos.push_back({sqltvcc.field(QStringLiteral("periodo")).asString(),
                            sqltvcc.field(QStringLiteral("fecha_liq")).asDate(),
                            sqltvcc.field(QStringLiteral("importe")).asMoney(),
                            sqltvcc.field(QStringLiteral("enviado")).asInteger() == 1,
                            sqltvcc.field(QStringLiteral("fecha_envio")).asDate()});
        sqltvcc.next();
    }
    sqltvcc.close();
    tvcc.setActive(false);
    return periodos;
}

}  // namespace settlement
