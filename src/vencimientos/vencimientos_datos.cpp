/*
 * Joins the "enviado" periods with the deposit records and runs each deposit or rate write inside
 * its own unit of work on the given transaction. Reads build a map from period to deposit day and
 * attach it to each period.
 */
#include "vencimientos/vencimientos_datos.h"

#include <QHash>

#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/deposito.h"
#include "tablas/enviado.h"

namespace vencimientos_datos {

namespace {

// If a period were read twice, QHash::insert would keep the last day read.
QHash<QString, QDate> depositos(db::Transaction& tr) {
    const db::UnitOfWork lectura(tr);
    QHash<QString, QDate> out;
    for (const deposito::Deposito& f : deposito::leerTodas(tr)) out.insert(f.periodo, f.fecha);
    return out;
}

// Commit is reached only when fn returns; if fn throws, the commit is skipped and the unit is left
// to its destructor.
template <typename Fn>
void escribir(db::Transaction& tr, Fn&& fn) {
    db::UnitOfWork escritura(tr);
    fn();
    escritura.commit();
}

}  // namespace

std::vector<PeriodoConDeposito> leerPeriodos(db::Transaction& tr) {
    std::vector<tablas::Enviado> periodos;
    {
        const db::UnitOfWork lectura(tr);
        periodos = tablas::enviado::todosPorTextoDescendente(tr);
    }
    const QHash<QString, QDate> dep = depositos(tr);
    std::vector<PeriodoConDeposito> out;
    out.reserve(periodos.size());
    for (const tablas::Enviado& p : periodos)
        out.push_back({p, dep.contains(p.periodo) ? std::optional<QDate>(dep.value(p.periodo)) : std::nullopt});
    return out;
}

std::vector<vencimiento::EstadoPeriodo> estados(const std::vector<PeriodoConDeposito>& periodos) {
    std::vector<vencimiento::EstadoPeriodo> out;
    out.reserve(periodos.size());
    for (const PeriodoConDeposito& p : periodos)
        out.push_back({p.periodo.periodo, p.periodo.enviado.value_or(0) != 0,
                       p.periodo.enviado.value_or(0) != 0 ? p.periodo.fecha_envio : QDate(), p.deposito});
    return out;
}

void marcarDepositados(db::Transaction& tr, std::vector<tablas::Enviado>& periodos) {
    const QHash<QString, QDate> dep = depositos(tr);
    for (tablas::Enviado& p : periodos)
        if (dep.contains(p.periodo)) p.depositado = 1;
}

void registrarDeposito(db::Transaction& tr, const QString& periodo, const QDate& fecha) {
    escribir(tr, [&] { deposito::registrar(tr, {periodo, fecha}); });
}

void anularDeposito(db::Transaction& tr, const QString& periodo) {
    escribir(tr, [&] { deposito::anular(tr, periodo); });
}

std::vector<tasa_interes::TasaInteres> leerTasas(db::Transaction& tr) {
    const db::UnitOfWork lectura(tr);
    return tasa_interes::leerTodas(tr);
}

void grabarTasa(db::Transaction& tr, const tasa_interes::TasaInteres& fila) {
    escribir(tr, [&] { tasa_interes::grabar(tr, fila); });
}

void borrarTasa(db::Transaction& tr, const QDate& desde) {
    escribir(tr, [&] { tasa_interes::borrar(tr, desde); });
}

}  // namespace vencimientos_datos
