/*
 * Turns the sending history into comparisons, certificate rows, balance notes and grid texts.
 * comparar pairs the lines of two sendings by trimmed CUIL and lists additions, removals,
 * member-flag changes and amount changes, ending with each sending's total deposit. constancia
 * picks the last sending of each period for one employee. The file checks compare a file's SHA-256
 * with the recorded one, and saldoFrenteAImpreso with notaDeSaldo report how the newest sending's
 * deposit differs from the one whose slip was printed.
 */
#include "historial/historial.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <map>

#include "reglas/cuil.h"
#include "reglas/importes.h"
#include "reglas/periodo.h"

namespace historial {

db::Money importeDeposito(const historial_envios::HistorialEnvio& e) { return reglas::importeDeposito(e.sumas); }

db::Money importeDeposito(const historial_lineas::HistorialLinea& l) { return reglas::importeDeposito(l.importes); }

namespace {

QString importe(db::Money m, const QLocale& locale) {
    return db::textoImporte(m, QStringLiteral("###,##0.00"), locale);
}

QString siNo(bool si) { return si ? QStringLiteral("Si") : QStringLiteral("No"); }

// The amounts of all lines are summed first and the deposit is computed once, from those sums.
db::Money deposito(const std::vector<historial_lineas::HistorialLinea>& lineas) {
    reglas::Importes sumas;
    for (const auto& l : lineas) sumas += l.importes;
    return reglas::importeDeposito(sumas);
}

}  // namespace

// Each side is indexed by trimmed CUIL, so a CUIL repeated on one side keeps only its last line.
// cuils is the union of both key sets; being a std::map, it yields the changes in CUIL order.
std::vector<Cambio> comparar(const std::vector<historial_lineas::HistorialLinea>& anterior,
                             const std::vector<historial_lineas::HistorialLinea>& nuevo) {
    std::map<QString, const historial_lineas::HistorialLinea*> antes, despues;
    for (const auto& l : anterior) antes[l.cuil.trimmed()] = &l;
    for (const auto& l : nuevo) despues[l.cuil.trimmed()] = &l;
    std::map<QString, int> cuils;
    for (const auto& [c, l] : antes) cuils[c];
    for (const auto& [c, l] : despues) cuils[c];

    std::vector<Cambio> out;
    for (const auto& [c, unused] : cuils) {
        const auto a = antes.find(c);
        const auto d = despues.find(c);
        // A CUIL found only in the new sending is an addition with no previous amount; one found
        // only in the old sending is a removal.
        if (a == antes.end()) {
            out.push_back(
                {TipoCambio::Alta, c, d->second->nombre, QStringLiteral("Alta"), {}, importeDeposito(*d->second)});
            continue;
        }
        if (d == despues.end()) {
            out.push_back(
                {TipoCambio::Baja, c, a->second->nombre, QStringLiteral("Baja"), importeDeposito(*a->second), {}});
            continue;
        }
        const historial_lineas::HistorialLinea& x = *a->second;
        const historial_lineas::HistorialLinea& y = *d->second;
        // The flag is compared as zero versus non-zero, so 1 against 2 is no change; it is stored
        // as the amount 0 or 1.
        if ((x.afiliado != 0) != (y.afiliado != 0))
            out.push_back({TipoCambio::Afiliado, c, y.nombre, QStringLiteral("Afiliado"),
                           db::Money::fromInt(x.afiliado != 0), db::Money::fromInt(y.afiliado != 0)});
        // Each amount that differs gives its own row, so two differing amounts for one CUIL give
        // two rows.
        for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
            if (x.importes[i] != y.importes[i])
                out.push_back({TipoCambio::Importe, c, y.nombre, QString::fromLatin1(reglas::kImportes[i].tituloLargo),
                               x.importes[i], y.importes[i]});
    }
    // The deposit row is always last, even when nothing else changed or both lists are empty.
    out.push_back(
        {TipoCambio::Deposito, {}, {}, QStringLiteral("Importe a depositar"), deposito(anterior), deposito(nuevo)});
    return out;
}

QStringList titulosComparacion() {
    return {QStringLiteral("CUIL"),     QStringLiteral("Nombre"), QStringLiteral("Cambio"),
            QStringLiteral("Anterior"), QStringLiteral("Nuevo"),  QStringLiteral("Diferencia")};
}

QStringList textos(const Cambio& c, const QLocale& locale) {
    // The deposit row has no CUIL, so its cell stays blank instead of being formatted.
    const QString cuil = c.cuil.isEmpty() ? QString() : cuil::toShown(c.cuil);
    switch (c.tipo) {
        case TipoCambio::Afiliado:
            return {cuil, c.nombre, c.campo, siNo(c.anterior.units() != 0), siNo(c.nuevo.units() != 0), QString()};
        case TipoCambio::Alta:
            return {cuil, c.nombre, c.campo, QString(), importe(c.nuevo, locale), importe(c.diferencia(), locale)};
        case TipoCambio::Baja:
            return {cuil, c.nombre, c.campo, importe(c.anterior, locale), QString(), importe(c.diferencia(), locale)};
        // This covers amount rows and the deposit row.
        default:
            return {cuil,
                    c.nombre,
                    c.campo,
                    importe(c.anterior, locale),
                    importe(c.nuevo, locale),
                    importe(c.diferencia(), locale)};
    }
}

QString textoEnvios(bool enviado, const historial_envios::Resumen* r) {
    if (r) return QString::number(r->envios);
    // Sent but with no summary means the period was marked as sent while the history has no record
    // of it.
    return enviado ? QStringLiteral("sin historial") : QString();
}

QString textoUltimoEnvio(bool enviado, const historial_envios::Resumen* r) {
    if (r) return r->ultimo.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return enviado ? QStringLiteral("sin historial") : QString();
}

QString sha256DeArchivo(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f)) return QString();
    return QString::fromLatin1(h.result().toHex());
}

EstadoArchivo estadoArchivo(const QString& ruta, const QString& sha256) {
    if (!QFile::exists(ruta)) return EstadoArchivo::NoEncontrado;
    const QString actual = sha256DeArchivo(ruta);
    // An unreadable file gives an empty hash and counts as modified, never as equal; the
    // comparison ignores case because toHex gives lowercase.
    return !actual.isEmpty() && actual.compare(sha256, Qt::CaseInsensitive) == 0 ? EstadoArchivo::Igual
                                                                                 : EstadoArchivo::Modificado;
}

QString textoEstado(EstadoArchivo e) {
    switch (e) {
        case EstadoArchivo::Igual:
            return QStringLiteral("archivo igual al enviado");
        case EstadoArchivo::Modificado:
            return QStringLiteral("archivo modificado");
        case EstadoArchivo::NoEncontrado:
            break;
    }
    return QStringLiteral("archivo no encontrado");
}

// The latest sending is the one with the highest number, and the printed one is the highest slip
// number below it. For example, sendings 1 to 3 with slips for 1 and 2 give Saldo{3, 2}; with no
// slip, or only one for the latest sending, there is nothing.
std::optional<Saldo> saldoFrenteAImpreso(const std::vector<historial_envios::HistorialEnvio>& envios,
                                         const std::vector<historial_boletas::HistorialBoleta>& boletas) {
    if (envios.empty()) return std::nullopt;
    const historial_envios::HistorialEnvio* ultimo = &envios.front();
    for (const auto& e : envios)
        if (e.numero > ultimo->numero) ultimo = &e;
    int impreso = 0;
    for (const auto& b : boletas)
        if (b.numero < ultimo->numero) impreso = std::max(impreso, b.numero);
    if (impreso == 0) return std::nullopt;
    const auto conImpreso =
        std::find_if(envios.begin(), envios.end(), [impreso](const auto& e) { return e.numero == impreso; });
    // A slip whose sending is missing from the list also gives nothing.
    if (conImpreso == envios.end()) return std::nullopt;
    return Saldo{ultimo->numero, impreso, importeDeposito(*ultimo), importeDeposito(*conImpreso)};
}

QString notaDeSaldo(const std::optional<Saldo>& s, const QLocale& locale) {
    if (!s || s->diferencia() == db::Money()) return QString();
    // A positive difference asks for a complementary slip; a negative one is shown as a positive
    // amount and rules that slip out.
    if (s->diferencia() > db::Money())
        return QStringLiteral(
                   "El importe a depositar supera en $ %1 al del envio %2, cuya boleta ya se imprimio: deposite "
                   "solo la diferencia con la \"Boleta complementaria\" de \"Imprimir Boleta\".")
            .arg(importe(s->diferencia(), locale))
            .arg(s->envioImpreso);
    return QStringLiteral(
               "El importe declarado es $ %1 menor que el del envio %2, cuya boleta ya se imprimio: no corresponde "
               "una boleta complementaria.")
        .arg(importe(-s->diferencia(), locale))
        .arg(s->envioImpreso);
}

QString marcaComplementaria(int envio) { return QStringLiteral("COMPLEMENTARIA - envio %1").arg(envio); }

bool periodoAnterior(const QString& a, const QString& b) {
    // The parsed periods are compared, not the strings.
    return reglas::Periodo::deMmaa(a) < reglas::Periodo::deMmaa(b);
}

std::vector<RenglonConstancia> constancia(const QString& cuil,
                                          const std::vector<historial_lineas::HistorialLinea>& lineas,
                                          const std::vector<historial_envios::HistorialEnvio>& envios,
                                          const std::vector<historial_boletas::HistorialBoleta>& boletas,
                                          const std::vector<PeriodoLocal>& liquidados) {
    // The last sending of each period with history.
    std::map<QString, const historial_envios::HistorialEnvio*> ultimo;
    // This keeps, for each period, the sending with the highest number.
    for (const auto& e : envios) {
        const historial_envios::HistorialEnvio*& u = ultimo[e.periodo];
        if (!u || e.numero > u->numero) u = &e;
    }
    std::vector<RenglonConstancia> out;
    for (const auto& par : ultimo) {
        // Named, not bound: a lambda below captures them.
        const QString& periodo = par.first;
        const historial_envios::HistorialEnvio* e = par.second;
        const auto propias = [&](const historial_lineas::HistorialLinea& l) {
            return l.periodo == periodo && l.cuil.trimmed() == cuil.trimmed();
        };
        // A period in which no sending ever carried this CUIL is left out.
        if (std::none_of(lineas.begin(), lineas.end(), propias)) continue;  // never sent for this CUIL
        RenglonConstancia r;
        r.periodo = periodo;
        r.enviado = true;
        r.envio = e->numero;
        r.fecha = e->fecha;
        // The line must come from the period's last sending; when it is absent, the row says the
        // employee was not included in that sending.
        const auto l = std::find_if(lineas.begin(), lineas.end(), [&](const historial_lineas::HistorialLinea& x) {
            return propias(x) && x.numero == e->numero;
        });
        r.incluido = l != lineas.end();
        if (r.incluido) {
            r.sueldo = l->importes.sueldo;
            r.cuota = l->importes.cuotaSindical;
            r.contribucion = l->importes.contribucionSolidaria;
            r.afiliado = l->afiliado != 0;
        }
        // The highest slip number of the period gives "Si" when it belongs to the last sending,
        // and otherwise names the sending it was printed for.
        int conBoleta = 0;
        for (const auto& b : boletas)
            if (b.periodo == periodo) conBoleta = std::max(conBoleta, b.numero);
        r.boleta = conBoleta == 0           ? QStringLiteral("No")
                   : conBoleta == e->numero ? QStringLiteral("Si")
                                            : QStringLiteral("Si (envio %1)").arg(conBoleta);
        out.push_back(r);
    }
    // Settled periods with no history get a row that keeps the local sent flag and is marked as
    // having no history.
    for (const PeriodoLocal& p : liquidados) {
        if (ultimo.count(p.periodo)) continue;
        RenglonConstancia r;
        r.periodo = p.periodo;
        r.enviado = p.enviado;
        r.conHistorial = false;
        out.push_back(r);
    }
    // Rows are sorted by period; the stable sort keeps rows of the same period in the order they
    // were added.
    std::stable_sort(out.begin(), out.end(), [](const RenglonConstancia& a, const RenglonConstancia& b) {
        return periodoAnterior(a.periodo, b.periodo);
    });
    return out;
}

QStringList titulosConstancia() {
    return {QStringLiteral("Periodo"),        QStringLiteral("Sueldo"),          QStringLiteral("Afiliado"),
            QStringLiteral("Cuota sindical"), QStringLiteral("Cont. solidaria"), QStringLiteral("Envio"),
            QStringLiteral("Boleta impresa")};
}

QStringList textos(const RenglonConstancia& r, const QLocale& locale) {
    const QString periodo = reglas::periodoConBarra(r.periodo);
    // The checks run in order: not sent, then sent without history, then not included in the last
    // sending, then the full row.
    if (!r.enviado)
        return {periodo, QString(), QString(), QString(), QString(), QStringLiteral("no enviado"), QString()};
    if (!r.conHistorial)
        return {periodo, QString(), QString(), QString(), QString(), QStringLiteral("sin historial"), QString()};
    const QString envio =
        QStringLiteral("%1 (envio %2)").arg(locale.toString(r.fecha, QStringLiteral("dd/MM/yyyy HH:mm"))).arg(r.envio);
    if (!r.incluido)
        return {periodo,   QString(), QString(),
                QString(), QString(), QStringLiteral("envio %1: no incluido").arg(r.envio),
                r.boleta};
    return {periodo,
            importe(r.sueldo, locale),
            siNo(r.afiliado),
            importe(r.cuota, locale),
            importe(r.contribucion, locale),
            envio,
            r.boleta};
}

}  // namespace historial
