/*
 * Stores and reads a period's sending history through the caller's transaction, and hands what it
 * reads to the functions declared in historial.h. guardarEnvio writes the sending's row under the
 * period's next number, copies its lines inside the database, and checks that copy against totals
 * built in memory from the lines that were sent. anotarBoleta ties a printed slip to the period's
 * last stored sending. The readers only fetch rows and pass them to saldoFrenteAImpreso, comparar
 * or constancia, where the matching and ordering happen.
 */
#include "historial/historial_datos.h"

#include <QFileInfo>
#include <map>

#include "data/transaction.h"
#include "tablas/periodos_de_cuil.h"

namespace historial {

QString guardarEnvio(db::Transaction& tr, const QString& periodo, const QDateTime& fecha,
                     const envio::ResultadoEnvio& r, const std::vector<tablas::Legajo>& legajos,
                     const std::vector<tablas::LineaLiquidacion>& lineas, const QString& sha256) {
    historial_envios::HistorialEnvio e;
    e.periodo = periodo;
    // The number is derived from the period's rows as this transaction sees them, so it has to be
    // taken before agregar stores this row.
    e.numero = historial_envios::siguienteNumero(tr, periodo);
    e.fecha = fecha;
    e.legajos = r.legajos;
    e.lineas = r.lineas;
    e.sumas = r.sumas;
    // Only the file name is stored; the history window joins it with the export folder it reads
    // when it is shown.
    e.archivo = QFileInfo(r.archivo).fileName();
    e.sha256 = sha256;
    historial_envios::agregar(tr, e);

    // The member flag the union received is the employee record's, sent beside the lines.
    std::map<QString, const tablas::Legajo*> porCuil;
    // Keyed by the trimmed CUIL so that liquidation lines whose CUIL carries blanks still match;
    // when a CUIL repeats, its last record wins.
    for (const auto& l : legajos) porCuil[l.cuil.trimmed()] = &l;
    std::vector<historial_lineas::HistorialLinea> filas;
    filas.reserve(lineas.size());
    historial_lineas::Suma enviada;
    for (const auto& q : lineas) {
        historial_lineas::HistorialLinea f;
        f.periodo = periodo;
        f.numero = e.numero;
        f.cuil = q.cuil.trimmed();
        // A line with no employee record keeps the line's default name and member flag; an absent
        // flag on a record counts as 0.
        if (const auto it = porCuil.find(f.cuil); it != porCuil.end()) {
            f.nombre = it->second->nombre.trimmed();
            f.afiliado = int(it->second->afiliado.value_or(0));
        }
        f.importes = reglas::valores(q.importes);
        // These totals (lines, members and amounts) are what the copy made in the database has to
        // reproduce.
        ++enviada.lineas;
        enviada.afiliados += f.afiliado;
        enviada.sumas += f.importes;
        filas.push_back(std::move(f));
    }
    // The lines are copied inside the database (one statement, no row crosses the API), from
    // the tables the sending read in this same transaction; a copy that does not add up to
    // what was sent is replaced by the rows sent, one block at a time.
    historial_lineas::copiarDeLiquidacion(tr, periodo, e.numero);
    // Any difference in line count, member count or amounts throws away the copied rows and stores
    // the rows built here instead.
    if (!(historial_lineas::sumar(tr, periodo, e.numero) == enviada)) {
        historial_lineas::descartarSinConfirmar(tr, periodo, e.numero);
        historial_lineas::agregar(tr, filas);
    }
    // Read in the same transaction after the new row was added, so the note treats this sending as
    // the period's last.
    return notaDeSaldo(saldoDelPeriodo(tr, periodo));
}

void anotarBoleta(db::Transaction& tr, const QString& periodo, std::optional<db::Money> complementaria) {
    const std::vector<historial_envios::HistorialEnvio> envios = historial_envios::delPeriodo(tr, periodo);
    // Without stored sendings there is nothing to attach the slip to.
    if (envios.empty()) return;
    const historial_envios::HistorialEnvio& ultimo = envios.back();
    // Without a complementary amount the slip covers the sending's whole deposit; the last field
    // records which of the two cases it was.
    historial_boletas::agregar(tr, {periodo, ultimo.numero, QDateTime::currentDateTime(),
                                    complementaria.value_or(importeDeposito(ultimo)), complementaria.has_value()});
}

std::optional<Saldo> saldoDelPeriodo(db::Transaction& tr, const QString& periodo) {
    return saldoFrenteAImpreso(historial_envios::delPeriodo(tr, periodo), historial_boletas::delPeriodo(tr, periodo));
}

std::vector<historial_envios::HistorialEnvio> enviosDelPeriodo(db::Transaction& tr, const QString& periodo) {
    return historial_envios::delPeriodo(tr, periodo);
}

std::map<QString, historial_envios::Resumen> resumenPorPeriodo(db::Transaction& tr) {
    std::map<QString, historial_envios::Resumen> out;
    // Keyed by period for lookup; a period listed twice keeps its later entry.
    for (auto& r : historial_envios::resumenPorPeriodo(tr)) out[r.periodo] = r;
    return out;
}

std::vector<Cambio> compararEnvios(db::Transaction& tr, const QString& periodo, int anterior, int nuevo) {
    // Both sides are read from the same period; TFhistorial passes the lower number as anterior.
    return comparar(historial_lineas::delEnvio(tr, periodo, anterior), historial_lineas::delEnvio(tr, periodo, nuevo));
}

std::vector<RenglonConstancia> constanciaDe(db::Transaction& tr, const QString& cuil) {
    std::vector<PeriodoLocal> liquidados;
    // The CUIL's settled periods and their sent flag, used for the certificate rows that have no
    // history.
    for (const auto& p : periodos_de_cuil::leer(tr, cuil)) liquidados.push_back({p.periodo, p.enviado});
    return constancia(cuil, historial_lineas::deCuil(tr, cuil), historial_envios::todos(tr),
                      historial_boletas::todas(tr), liquidados);
}

}  // namespace historial
