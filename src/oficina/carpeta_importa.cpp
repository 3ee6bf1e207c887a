/*
 * Routes many payroll files to their companies by CUIT, plans each one against its company's
 * database, and saves the planned periods. prepararCarpeta reads the start of each file to find
 * its CUIT and groups file positions by company index; prepararDeEmpresa then reads each company's
 * database once and plans all of its files. aplicarCarpeta groups the applicable files again, asks
 * once which saved periods to replace, and has aplicarEmpresa write each company in one
 * transaction. In both passes the company open in this program is moved to the front and handled
 * on the calling thread, and enParalelo shares the other companies among threads. Each worker
 * writes only its own files' entries or its own result slot.
 */
#include "oficina/carpeta_importa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <map>

#include "reglas/cuil.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "oficina/carpeta_empresa.h"
#include "settlement/importa_lsd.h"
#include "settlement/importa_registros.h"
#include "settlement/importa_sueldos.h"
#include "reglas/retenciones.h"
#include "tablas/empresa.h"
#include "tablas/enviado.h"

namespace oficina {

using settlement::TipoArchivoSueldos;

// yaGuardado is tested for a value, not for true, so a saved period that was never sent counts
// here as well as a sent one.
std::vector<int> VistaCarpeta::yaGuardados() const {
    std::vector<int> out;
    for (int i = 0; i < int(archivos.size()); ++i)
        if (archivos[size_t(i)].aplicable() && archivos[size_t(i)].yaGuardado) out.push_back(i);
    return out;
}

// Only readable plain files are listed, sorted by name, each joined to the folder's path;
// subfolders and unreadable files are left out.
QStringList archivosDeCarpeta(const QString& carpeta) {
    QStringList out;
    const QDir dir(carpeta);
    for (const QString& nombre : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) out << dir.filePath(nombre);
    return out;
}

// For example, "0324" becomes "03/2024". A text of any other length, empty included, is returned
// unchanged.
QString periodoVisible(const QString& mmaa) {
    return mmaa.size() == 4 ? mmaa.left(2) + QStringLiteral("/20") + mmaa.mid(2) : mmaa;
}

namespace {

// The first piece of a file holds its first line: every fixed record is shorter.
constexpr qint64 kComienzo = 4096;

// Looks for runs of exactly eleven digits that have no digit on either side, in the name without
// its last suffix. In "30712345679_0324.txt" only the first run can match, because "0324" is four
// digits. Runs that fail the check digit are skipped. The same CUIT found twice is kept.
QString cuitDelNombre(const QString& ruta) {
    static const QRegularExpression once(QStringLiteral("(?<![0-9])[0-9]{11}(?![0-9])"));
    QString hallado;
    for (auto it = once.globalMatch(QFileInfo(ruta).completeBaseName()); it.hasNext();) {
        const QString c = it.next().captured();
        if (cuil::checkDigit(c) != cuil::CheckDigit::Valid) continue;
        if (!hallado.isEmpty() && hallado != c) return QString();  // two CUITs: none is sure
        hallado = c;
    }
    return hallado;
}

// The first line must have the exact length of an LSD "01" record and start with "01". The CUIT
// field must be all digits; otherwise the result is empty and the caller falls back to the file's
// name.
QString cuitDelEncabezadoLsd(const QByteArray& comienzo) {
    QByteArray buffer;
    const QByteArrayView l = settlement::registros::primeraLinea(comienzo, &buffer);
    if (l.size() != settlement::largoRegistroLsd("01") || !l.startsWith("01")) return QString();
    const QByteArrayView c = settlement::registros::campo(l, 3, 13);
    return settlement::registros::soloDigitos(c) ? settlement::registros::texto(c) : QString();
}

// "AAAAMM" of an LSD header as the worksheet's "mmaa".
QString periodoDeLsd(const QString& aaaamm) {
    // For example, "202403" becomes "0324". Any other length gives an empty text, which
    // prepararArchivo then reports as a missing period.
    return aaaamm.size() == 6 ? aaaamm.mid(4, 2) + aaaamm.mid(2, 2) : QString();
}

const QString kSinCuit =
    QStringLiteral("El archivo no dice de que empresa es: ni su encabezado ni su nombre tienen un CUIT.");

QString empresaDesconocida(const QString& cuit) {
    return QStringLiteral("El CUIT %1 no es de ninguna empresa de la lista.").arg(cuil::toShown(cuit));
}

// The same text the worksheet shows when a withholding's concept is missing.
QString faltaConcepto(int codigo) {
    return QStringLiteral(
               "No existe el concepto %1 en la tabla de conceptos. "
               "Carguelo para poder calcular las retenciones.")
        .arg(codigo);
}

// What one company's database holds for planning its files.
struct DatosEmpresa {
    QString cuit;
    QString nombre;
    std::vector<settlement::LegajoActivo> legajos;
    // Empty when the company lacks that concept. prepararArchivo then refuses every file of the
    // company, because planificar dereferences both values.
    std::optional<db::Decimal> cuota, contribucion;
    // Periods are trimmed so they match a file's "mmaa". A null sent flag counts as not sent.
    QHash<QString, bool> guardados;  // period -> sent
};

// Only reads, under a transaction whose default action is rollback. The stored concepts are turned
// into code/value pairs so the two withholding percentages can be looked up. The company's name
// and its saved periods are read inside one unit of work of the same transaction.
DatosEmpresa leerEmpresa(db::Database& base) {
    DatosEmpresa d;
    db::Transaction tr(base, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
    const settlement::CargaHoja carga = settlement::cargarHoja(tr);
    d.legajos = carga.legajos;
    std::vector<settlement::Concepto> conceptos;
    for (const settlement::ConceptoGuardado& c : carga.conceptos) conceptos.push_back({c.codigo, c.valor});
    d.cuota = settlement::porcentaje(conceptos, settlement::kCodigoCuotaSindical);
    d.contribucion = settlement::porcentaje(conceptos, settlement::kCodigoContribucionSolidaria);
    d.cuit = settlement::cuitEmpresa(tr);
    {
        const db::UnitOfWork lectura(tr);
        if (const std::optional<tablas::Empresa> e = tablas::empresa::leer(tr)) d.nombre = e->nombre.trimmed();
        for (const tablas::Enviado& e : tablas::enviado::todosPorTextoDescendente(tr))
            d.guardados.insert(e.periodo.trimmed(), e.enviado.value_or(0) == 1);
    }
    return d;
}

// The worksheet of the period as a fresh one ends after the file's salaries are applied to it:
// every active employee a line, a salary given computing both withholdings under the line's
// membership, and the Total box the period's deposit.
void planificar(ArchivoDeCarpeta& a, const DatosEmpresa& d, const settlement::PlanSueldos& plan) {
    // Indexed by each planned salary's row, which is the position given to the employee in the
    // destinos built by prepararArchivo. Every row must therefore fall inside d.legajos.
    std::vector<const settlement::SueldoAplicable*> porFila(d.legajos.size(), nullptr);
    for (const settlement::SueldoAplicable& s : plan.aplicar) porFila[size_t(s.fila)] = &s;
    settlement::Totales totales;
    a.lineas.clear();
    a.lineas.reserve(d.legajos.size());
    // Every active employee gets a line. An employee with no salary keeps a default salary and no
    // computed withholdings, but still counts toward the totals.
    for (size_t k = 0; k < d.legajos.size(); ++k) {
        settlement::ImportesLinea l;
        l.afiliado = d.legajos[k].afiliado;
        db::Decimal sueldo;
        if (const settlement::SueldoAplicable* s = porFila[k]) {
            sueldo = s->sueldo;
            if (s->servicios) l.importes.servicios = *s->servicios;
            if (s->ajustes) l.importes.ajustes = *s->ajustes;
            // Withholdings are computed from the salary and both percentages, under the line's
            // membership flag.
            l = settlement::conSueldo(l, sueldo, *d.cuota, *d.contribucion);
        }
        l.importes.sueldo = sueldo;
        a.lineas.push_back({d.legajos[k].cuil, l.importes});
        totales.agregar(l.importes);
    }
    a.importe = totales.total;
    // Counts the salaries applied, not the lines: an employee without a salary is saved but not
    // counted.
    a.empleados = int(plan.aplicar.size());
    // Reset before summing, so planning the same entry twice does not add the salaries up twice.
    a.totalSueldos = {};
    for (const settlement::SueldoAplicable& s : plan.aplicar) a.totalSueldos += s.sueldo;
}

// Anything added to problemas makes the file non-applicable, while avisos only inform. Planning
// happens only once every check has passed, and yaGuardado gets a value only when the period
// already has a row.
void prepararArchivo(ArchivoDeCarpeta& a, const DatosEmpresa& d, const QString& periodo) {
    a.razonSocial = d.nombre;
    if (!d.cuota || !d.contribucion) {
        // When both concepts are missing, only the union dues code is named.
        a.problemas << faltaConcepto(!d.cuota ? settlement::kCodigoCuotaSindical
                                              : settlement::kCodigoContribucionSolidaria);
        return;
    }
    std::vector<settlement::LineaDestino> destinos;
    destinos.reserve(d.legajos.size());
    for (size_t k = 0; k < d.legajos.size(); ++k) destinos.push_back({int(k), d.legajos[k].cuil, d.legajos[k].nombre});
    const settlement::ImportacionSueldos leida = settlement::importarSueldos(a.ruta, d.cuit, destinos);
    a.tipo = leida.archivo.tipo;
    if (!leida.archivo.sueldos.error.isEmpty()) {
        a.problemas << leida.archivo.sueldos.error;
        return;
    }
    // An LSD file always uses the period in its own header, even when the user chose another one
    // for the selection.
    a.periodo = a.tipo == TipoArchivoSueldos::Lsd ? periodoDeLsd(leida.archivo.periodo) : periodo;
    a.detalle = settlement::resumenImportacion(leida.archivo, leida.plan);
    const settlement::PlanSueldos& plan = leida.plan;
    // A missing period and an empty plan are both collected before returning, so the user sees
    // every problem at once.
    if (a.periodo.isEmpty()) a.problemas << QStringLiteral("Elija el periodo de los archivos que no lo traen.");
    if (plan.aplicar.empty())
        a.problemas << QStringLiteral("Ningun sueldo del archivo es de un legajo activo de la empresa.");
    if (!plan.avisos.empty()) a.avisos << QStringLiteral("Se aplican, pero revise (%1)").arg(plan.avisos.size());
    if (const size_t no = plan.noAplicadas.size() + plan.noAplicadasSinDetalle; no > 0)
        a.avisos << QStringLiteral("No se aplicaran (%1)").arg(no);
    if (!plan.sinSueldo.empty())
        a.avisos << QStringLiteral("Legajos activos sin sueldo en el archivo (%1)").arg(plan.sinSueldo.size());
    if (!a.problemas.isEmpty()) return;
    planificar(a, d, plan);
    // When the period has no saved row, yaGuardado stays empty and the file is not part of the
    // replacement question.
    if (const auto g = d.guardados.constFind(a.periodo); g != d.guardados.cend()) a.yaGuardado = g.value();
}

// Every file of one company: its database read once, each file planned against it. Touches
// only those files' entries, so companies can be prepared side by side.
void prepararDeEmpresa(VistaCarpeta& v, const empresas::Empresa& empresa, const std::vector<int>& archivos,
                       const QString& periodo) {
    // If opening fails with a reason or throws, datos stays empty, and every file of the company
    // gets that same problem text.
    QString problema;
    std::optional<DatosEmpresa> datos;
    try {
        if (std::unique_ptr<BaseEmpresa> base = BaseEmpresa::abrir(empresa, BaseEmpresa::Uso::Lectura, &problema))
            datos = leerEmpresa(base->base());
    } catch (const std::exception& err) {
        problema =
            QStringLiteral("No se pudo leer la base de la empresa %1: %2").arg(empresa.base, db::textoParaUsuario(err));
    }
    for (int i : archivos) {
        ArchivoDeCarpeta& a = v.archivos[size_t(i)];
        // This is the list's name, kept when the database cannot be read. prepararArchivo replaces
        // it with the name stored in the database.
        a.razonSocial = empresa.nombre;
        if (!datos) {
            a.problemas << problema;
            continue;
        }
        try {
            prepararArchivo(a, *datos, periodo);
        } catch (const std::exception& err) {
            // An amount no column can hold, or memory: the file is left out, the others go on.
            a.lineas.clear();
            a.problemas << db::textoParaUsuario(err);
        }
    }
    // Two files of one company and one period: neither is taken, since only one can be the month.
    std::vector<int> aplicables;
    // The applicable files are collected before any message is added, so marking one file below
    // does not drop it from the comparison.
    for (int i : archivos)
        if (v.archivos[size_t(i)].aplicable()) aplicables.push_back(i);
    // Every ordered pair is checked, so both files of a clash get a message naming the other. With
    // three files of one period, each file gets two messages.
    for (int x : aplicables)
        for (int y : aplicables) {
            ArchivoDeCarpeta& a = v.archivos[size_t(x)];
            const ArchivoDeCarpeta& b = v.archivos[size_t(y)];
            if (x == y || a.periodo != b.periodo) continue;
            a.problemas << QStringLiteral("Otro archivo de la seleccion (%1) trae el mismo periodo de esta empresa.")
                               .arg(QFileInfo(b.ruta).fileName());
        }
}

// What became of one company's files.
struct DeEmpresa {
    // Pairs of file position and outcome text, plus the positions actually written.
    std::vector<std::pair<int, QString>> resultados;
    std::vector<int> grabados;
};

// One company's files in one transaction of its database, committed once. Touches nothing
// shared, so companies can be saved side by side.
DeEmpresa aplicarEmpresa(const VistaCarpeta& vista, const empresas::Empresa& empresa, const std::vector<int>& archivos,
                         const std::set<int>& reemplazar, const QDate& hoy) {
    // Opening for writing takes the company's lock. When the database cannot be opened, every file
    // of the company gets the reason and nothing is written.
    DeEmpresa d;
    QString problema;
    std::unique_ptr<BaseEmpresa> base;
    try {
        base = BaseEmpresa::abrir(empresa, BaseEmpresa::Uso::Escritura, &problema);
    } catch (const std::exception& err) {
        problema = db::textoParaUsuario(err);
    }
    if (!base) {
        for (int i : archivos) d.resultados.emplace_back(i, QStringLiteral("No se grabo: ") + problema);
        return d;
    }
    std::vector<std::pair<int, QString>> omitidos;
    std::vector<int> escritos;
    try {
        // The transaction's default action is rollback. Leaving it uncommitted, whether by an
        // exception or because every file was skipped, discards whatever it did.
        db::Transaction tr(base->base(), db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
        db::RollbackOnExit fin(tr);
        tr.start();
        for (int i : archivos) {
            const ArchivoDeCarpeta& a = vista.archivos[size_t(i)];
            // A period saved since the preview, or one the answer keeps, stays as it is.
            if (const auto anterior = tablas::enviado::leer(tr, a.periodo); anterior && !reemplazar.count(i)) {
                omitidos.emplace_back(i, anterior->enviado.value_or(0) == 1
                                             ? QStringLiteral("No se grabo: el periodo ya estaba liquidado y enviado.")
                                             : QStringLiteral("No se grabo: el periodo ya estaba liquidado."));
                continue;
            }
            settlement::escribirLiquidacion(tr, a.periodo, a.lineas, a.importe, hoy);
            escritos.push_back(i);
        }
        // No commit when every file was skipped, so nothing of that company changes.
        if (!escritos.empty()) tr.commit();
    } catch (const std::exception& err) {
        // Nothing of this company stayed behind; the others go on.
        for (int i : archivos)
            d.resultados.emplace_back(i, QStringLiteral("No se grabo: ") + db::textoParaUsuario(err));
        return d;
    }
    // Skipped files come first and written ones after. The order does not matter, because the
    // caller places each text by its position.
    d.resultados = std::move(omitidos);
    for (int i : escritos) d.resultados.emplace_back(i, QStringLiteral("Grabado"));
    d.grabados = std::move(escritos);
    return d;
}

}  // namespace

// Reads at most kComienzo bytes. A file that cannot be opened is typed from no bytes at all. An
// LSD header's CUIT wins, and every other case falls back to the file's name.
QString cuitDelArchivo(const QString& ruta, TipoArchivoSueldos* tipo) {
    QByteArray comienzo;
    QFile f(ruta);
    if (f.open(QIODevice::ReadOnly)) comienzo = f.read(kComienzo);
    const TipoArchivoSueldos t = settlement::tipoDeArchivo(comienzo);
    if (tipo) *tipo = t;
    if (t == TipoArchivoSueldos::Lsd)
        if (QString c = cuitDelEncabezadoLsd(comienzo); !c.isEmpty()) return c;
    return cuitDelNombre(ruta);
}

// Files with no CUIT or an unknown company get their problem here and join no group. std::map
// orders the groups by company index, and stable_partition keeps that order while moving the open
// company first.
std::optional<VistaCarpeta> prepararCarpeta(const QStringList& rutas, const std::vector<empresas::Empresa>& lista,
                                            const QString& periodo,
                                            const std::function<bool(int hechos, int total)>& avance) {
    VistaCarpeta v;
    v.periodo = periodo;
    v.archivos.resize(size_t(rutas.size()));
    std::map<int, std::vector<int>> porEmpresa;
    for (int i = 0; i < int(rutas.size()); ++i) {
        ArchivoDeCarpeta& a = v.archivos[size_t(i)];
        a.ruta = rutas[i];
        a.cuit = cuitDelArchivo(a.ruta, &a.tipo);
        a.empresa = empresas::buscarPorCuit(lista, a.cuit);
        if (a.cuit.isEmpty())
            a.problemas << kSinCuit;
        else if (a.empresa < 0)
            a.problemas << empresaDesconocida(a.cuit);
        else
            porEmpresa[a.empresa].push_back(i);
    }
    // The company open in this program goes first, on this thread, through its own connection.
    std::vector<std::pair<int, std::vector<int>>> grupos(porEmpresa.begin(), porEmpresa.end());
    std::stable_partition(grupos.begin(), grupos.end(),
                          [&](const auto& g) { return esLaAbierta(lista[size_t(g.first)]); });
    // Counting starts with the files that were never routed. For example, with 10 files of which 3
    // were unrouted, the first progress call reports 3 of 10. The counter is atomic because
    // workers add to it.
    std::atomic<int> hechos = int(rutas.size());
    for (const auto& g : grupos) hechos -= int(g.second.size());
    if (avance && !avance(hechos, int(rutas.size()))) return std::nullopt;
    const auto prepararEmpresa = [&](int g) {
        const auto& [e, archivos] = grupos[size_t(g)];
        prepararDeEmpresa(v, lista[size_t(e)], archivos, periodo);
        hechos += int(archivos.size());
    };
    const auto seguir = [&](int) { return !avance || avance(hechos, int(rutas.size())); };
    // Only the front group can be the one taken on this thread. Worker index g maps to group g +
    // abiertas.
    const int abiertas = !grupos.empty() && esLaAbierta(lista[size_t(grupos.front().first)]) ? 1 : 0;
    if (abiertas == 1) {
        prepararEmpresa(0);
        // avance is only ever called on the calling thread: here and through enParalelo's
        // between-jobs callback.
        if (!seguir(0)) return std::nullopt;
    }
    const bool completa = enParalelo(
        int(grupos.size()) - abiertas, kEmpresasALaVez, [&](int g) { prepararEmpresa(g + abiertas); }, seguir);
    if (!completa) return std::nullopt;
    return v;
}

// resultado gets one entry per file, in file order. Routed files start empty and are filled in
// from their company's outcome; the others state their problems.
ResultadoCarpeta aplicarCarpeta(const VistaCarpeta& vista, const std::vector<empresas::Empresa>& lista,
                                const QDate& hoy, const ElegirReemplazos& elegir, const AlCambiar& alCambiar) {
    ResultadoCarpeta r;
    std::map<int, std::vector<int>> porEmpresa;
    for (int i = 0; i < int(vista.archivos.size()); ++i) {
        const ArchivoDeCarpeta& a = vista.archivos[size_t(i)];
        if (a.aplicable() && a.empresa >= 0 && a.empresa < int(lista.size())) {
            porEmpresa[a.empresa].push_back(i);
            r.resultado << QString();
        } else {
            r.resultado << QStringLiteral("No se aplica: ") + a.problemas.join(QStringLiteral(" "));
        }
    }
    const std::vector<int> ya = vista.yaGuardados();
    // The chooser is asked only when some file's period is saved and a chooser was given.
    // Otherwise the set is empty, and every file whose period already has a row is skipped.
    const std::set<int> reemplazar = ya.empty() || !elegir ? std::set<int>() : elegir(vista, ya);

    std::vector<std::pair<int, std::vector<int>>> grupos(porEmpresa.begin(), porEmpresa.end());
    std::stable_partition(grupos.begin(), grupos.end(),
                          [&](const auto& g) { return esLaAbierta(lista[size_t(g.first)]); });
    // One slot per group, each written only by the worker for that group, so no lock is needed.
    std::vector<DeEmpresa> hechos(grupos.size());
    const auto aplicar = [&](int g) {
        hechos[size_t(g)] =
            aplicarEmpresa(vista, lista[size_t(grupos[size_t(g)].first)], grupos[size_t(g)].second, reemplazar, hoy);
    };
    const int abiertas = !grupos.empty() && esLaAbierta(lista[size_t(grupos.front().first)]) ? 1 : 0;
    if (abiertas == 1) aplicar(0);
    // No between-jobs callback is given, so every group runs and the returned flag carries
    // nothing.
    enParalelo(int(grupos.size()) - abiertas, kEmpresasALaVez, [&](int g) { aplicar(g + abiertas); });

    // Outcomes are merged on the calling thread after all workers finish. alCambiar therefore runs
    // here, in group order, and only for periods whose company committed.
    for (size_t g = 0; g < grupos.size(); ++g) {
        for (const auto& [i, texto] : hechos[g].resultados) r.resultado[i] = texto;
        if (hechos[g].grabados.empty()) continue;
        r.grabados += int(hechos[g].grabados.size());
        ++r.empresasGrabadas;
        if (alCambiar)
            for (int i : hechos[g].grabados)
                alCambiar(lista[size_t(grupos[g].first)], vista.archivos[size_t(i)].periodo);
    }
    return r;
}

// Builds one block per file, separated by "----". The period line appears only for applicable
// files, the outcome line only when a result covers that position, and the single import's preview
// goes last.
QString informeCarpeta(const VistaCarpeta& vista, const ResultadoCarpeta* resultado) {
    QStringList out;
    for (size_t i = 0; i < vista.archivos.size(); ++i) {
        const ArchivoDeCarpeta& a = vista.archivos[i];
        out << QStringLiteral("Archivo: %1").arg(a.ruta);
        out << QStringLiteral("CUIT: %1 - Empresa: %2")
                   .arg(a.cuit.isEmpty() ? QStringLiteral("-") : cuil::toShown(a.cuit),
                        a.razonSocial.isEmpty() ? QStringLiteral("-") : a.razonSocial);
        if (a.aplicable())
            out << QStringLiteral("Periodo: %1 - Empleados: %2 - Total de sueldos: %3 - Deposito: %4")
                       .arg(periodoVisible(a.periodo))
                       .arg(a.empleados)
                       .arg(settlement::importeEnVista(a.totalSueldos),
                            settlement::importeEnVista(db::Decimal(a.importe)));
        for (const QString& p : a.problemas) out << QStringLiteral("Problema: ") + p;
        for (const QString& p : a.avisos) out << QStringLiteral("Aviso: ") + p;
        if (a.yaGuardado)
            out << (*a.yaGuardado ? QStringLiteral("El periodo ya estaba liquidado y enviado.")
                                  : QStringLiteral("El periodo ya estaba liquidado."));
        if (resultado && i < size_t(resultado->resultado.size()))
            out << QStringLiteral("Resultado: ") + resultado->resultado[qsizetype(i)];
        if (!a.detalle.isEmpty()) out << QString() << a.detalle;
        out << QString() << QStringLiteral("----") << QString();
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace oficina
