/*
 * Reads and writes the settlement tables inside a transaction the caller owns, each entry point
 * opening a db::UnitOfWork on it. Only grabarLiquidacion and corregirImportesGuardados commit;
 * escribirLiquidacion runs inside the caller's unit, and the readers never commit. Saved lines are
 * rounded on the way in (paraGrabar) and turned back into plain amounts on the way out
 * (LineaGuardada::de), and lineasDelPeriodo is the single reader of a period's lines, used by both
 * leerLineas and recuperarUltimoPeriodo.
 */
#include "settlement/liquidacion_datos.h"

#include <QHash>

#include "data/transaction.h"
#include "tablas/conceptos.h"
#include "tablas/empresa.h"
#include "tablas/enviado.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "reglas/retenciones.h"

namespace settlement {

CargaHoja cargarHoja(db::Transaction& tliq) {
    CargaHoja carga;
    db::UnitOfWork unidad(tliq);
    for (const tablas::Concepto& c : tablas::conceptos::todos(tliq))
        carga.conceptos.push_back({c.codigo.toInt(), c.afiliados ? 1 : 0, db::Decimal(c.valor)});
    for (const tablas::legajos::LegajoEnHoja& l : tablas::legajos::activosEnHoja(tliq))
        carga.legajos.push_back({l.cuil, l.nombre, l.afiliado == 1});
    return carga;
}

QString cuitEmpresa(db::Transaction& tliq) {
    db::UnitOfWork unidad(tliq);
    const QStringList cuits = tablas::empresa::cuits(tliq);
    // Only the first stored CUIT is used, with its spaces trimmed; no row gives an empty string.
    QString cuit = cuits.isEmpty() ? QString() : cuits.first().trimmed();
    return cuit;
}

void escribirLiquidacion(db::Transaction& tr, const QString& periodo, const std::vector<LineaHoja>& lineas,
                         db::Money importe, const QDate& hoy) {
    // The old lines and the old "enviado" row go first, so that writing a period that already
    // exists replaces it rather than adding to it.
    tablas::liquidacion::borrarPeriodo(tr, periodo);
    tablas::enviado::borrar(tr, periodo);

    // Stored amounts keep four decimals, a half to even; an amount no column can hold raises
    // before anything is committed.
    std::vector<tablas::LineaLiquidacion> filas;
    filas.reserve(lineas.size());
    // Rounding may throw here, after the deletes; since nothing is committed in this function, the
    // caller's transaction undoes them.
    for (const LineaHoja& l : lineas) filas.push_back(l.paraGrabar(periodo));
    tablas::liquidacion::agregar(tr, filas);

    // A line with cuota sindical is a member's; one without is not. The flags are read in one
    // query and only those that change are written, in the same transaction.
    QHash<QString, qint64> afiliados;
    for (const auto& [cuil, afiliado] : tablas::legajos::afiliaciones(tr))
        afiliados.insert(cuil, afiliado.value_or(-1));
    std::vector<std::pair<QString, qint64>> cambios;
    for (const LineaHoja& l : lineas) {
        const qint64 a = l.importes.cuotaSindical.isZero() ? 0 : 1;
        const auto actual = afiliados.find(l.cuil);
        // A CUIL without a record is skipped. Storing the new value back means that a second line
        // for the same CUIL with the same flag adds no change; with a different flag, both changes
        // are queued, in line order.
        if (actual == afiliados.end() || actual.value() == a) continue;
        actual.value() = a;
        cambios.emplace_back(l.cuil, a);
    }
    tablas::legajos::cambiarAfiliaciones(tr, cambios);

    tablas::enviado::agregarLiquidado(tr, periodo, hoy, importe);
}

FinGrabacion grabarLiquidacion(db::Transaction& tliq, const QString& periodo, const std::vector<LineaHoja>& lineas,
                               db::Money importe, const QDate& hoy,
                               const std::function<bool(bool enviado)>& reemplazar) {
    db::UnitOfWork unidad(tliq);
    if (const auto anterior = tablas::enviado::leer(tliq, periodo)) {
        // The caller is told whether the stored period was already sent; a refusal returns before
        // anything is written or committed.
        if (!reemplazar(anterior->enviado == 1)) {
            return FinGrabacion::NoReemplaza;
        }
    }
    escribirLiquidacion(tliq, periodo, lineas, importe, hoy);
    // Reached only if every write succeeded; an exception thrown by escribirLiquidacion skips the
    // commit.
    unidad.commit();
    return FinGrabacion::Grabada;
}

QStringList corregirImportesGuardados(db::Transaction& tr) {
    db::UnitOfWork unidad(tr);
    std::vector<std::pair<QString, db::Money>> cambios;
    for (const tablas::liquidacion::PeriodoSumado& p : tablas::liquidacion::sumasPorPeriodo(tr)) {
        const db::Money deposito = reglas::importeDeposito(p.sumas);
        // A missing stored amount counts as zero, so a period whose deposit is also zero is left
        // alone.
        if (deposito != p.importe.value_or(db::Money())) cambios.emplace_back(p.periodo, deposito);
    }
    QStringList corregidos;
    // With nothing to change there is no write and no commit.
    if (cambios.empty()) {
        return corregidos;
    }
    tablas::enviado::cambiarImportes(tr, cambios);
    for (const auto& c : cambios) corregidos << c.first;
    unidad.commit();
    return corregidos;
}

tablas::LineaLiquidacion LineaHoja::paraGrabar(const QString& periodo) const {
    return {periodo, cuil, importes.convertidos<std::optional<db::Money>>([](db::Decimal d) {
                return std::optional(d.roundHalfEven());
            }),
            0};
}

db::Money LineaGuardada::total() const { return reglas::totalLinea(importes); }

LineaGuardada LineaGuardada::de(const tablas::LineaLiquidacion& fila, const QString& nombre, bool afiliado) {
    return {fila.cuil, nombre, afiliado, reglas::valores(fila.importes)};
}

namespace {

std::vector<LineaGuardada> lineasDelPeriodo(db::Transaction& tr, const QString& periodo) {
    std::vector<LineaGuardada> lineas;
    for (const tablas::liquidacion::LineaConLegajo& l : tablas::liquidacion::delPeriodoConLegajo(tr, periodo))
        lineas.push_back(LineaGuardada::de(l.linea, l.nombre, l.afiliado == 1));
    return lineas;
}

}  // namespace

std::vector<LineaGuardada> leerLineas(db::Transaction& tr, const QString& periodo) {
    db::UnitOfWork unidad(tr);
    std::vector<LineaGuardada> lineas = lineasDelPeriodo(tr, periodo);
    // The lines come from lineasDelPeriodo; a period with no stored lines gives an empty vector.
    return lineas;
}

std::optional<PeriodoRecuperado> recuperarUltimoPeriodo(db::Transaction& tliq) {
    db::UnitOfWork unidad(tliq);
    const std::optional<tablas::Enviado> ultimo = tablas::enviado::ultimoPorNumero(tliq);
    if (!ultimo) {
        return std::nullopt;
    }
    PeriodoRecuperado r;
    r.periodo = ultimo->periodo;
    r.lineas = lineasDelPeriodo(tliq, r.periodo);
    return r;
}

std::vector<PeriodoGuardado> leerPeriodos(db::Transaction& tvcc) {
    std::vector<PeriodoGuardado> periodos;
    db::UnitOfWork unidad(tvcc);
    // Periods sent the same day follow each other in time, the latest first, and not in
    // whatever order the database returns them.
    for (const tablas::Enviado& e : tablas::enviado::porEnvioDescendente(tvcc))
        periodos.push_back({e.periodo, e.fecha_liq, e.importe.value_or(db::Money()), e.enviado == 1, e.fecha_envio});
    return periodos;
}

}  // namespace settlement
