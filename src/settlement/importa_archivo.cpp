/*
 * Tells a salary file's kind from its first line and sends it to the LSD, F.931 or CSV reader. The
 * fixed-layout kinds are read whole, while CSV is streamed line by line and planned as it is read.
 * Progress goes to `avance` as a per-mille figure, and `avance` can cancel the import. The
 * remaining functions show periods as mm/aaaa, ask before importing a mismatched period, and
 * compose the preview text that precedes the plan.
 */
#include "settlement/importa_archivo.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "reglas/cuil.h"
#include "settlement/importa_f931.h"
#include "settlement/importa_lsd.h"
#include "settlement/importa_registros.h"
#include "settlement/lineas_archivo.h"

namespace settlement {

TipoArchivoSueldos tipoDeArchivo(QByteArrayView contenido) {
    // convertida is declared in this scope so that any copy primeraLinea stores in it lives as
    // long as primera is used.
    QByteArray convertida;
    const QByteArrayView primera = registros::primeraLinea(contenido, &convertida);
    if (primera.size() == kLargoLineaF931) return TipoArchivoSueldos::F931;
    // Unknown record types give length 0, which a line of 2 or more characters never matches.
    // Example: a 35-character line starting "01" is LSD, while a 499-character line is taken as
    // F.931 first.
    if (primera.size() >= 2 && primera.size() == largoRegistroLsd(primera.first(2))) return TipoArchivoSueldos::Lsd;
    return TipoArchivoSueldos::Csv;
}

ArchivoLeido leerSueldos(const QByteArray& contenido, const QString& cuitEmpresa) {
    QString cuit;
    // Only digits are kept, so "30-11111111-2" and "30111111112" compare alike against an LSD
    // header; the CSV reader still gets the CUIT as stored.
    for (QChar c : cuitEmpresa)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) cuit += c;
    switch (tipoDeArchivo(contenido)) {
        case TipoArchivoSueldos::Lsd:
            return leerLsd(contenido, cuit);
        case TipoArchivoSueldos::F931:
            return leerF931(contenido);
        case TipoArchivoSueldos::Csv:
            break;
    }
    ArchivoLeido a;
    a.sueldos = leerArchivoSueldos(contenido, cuitEmpresa);
    return a;
}

namespace {

QString noSePudoLeer(const QString& ruta, const QString& causa) {
    return QStringLiteral("No se pudo leer el archivo %1: %2").arg(ruta, causa);
}

}  // namespace

ArchivoLeido leerSueldos(const QString& ruta, const QString& cuitEmpresa) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        ArchivoLeido a;
        a.sueldos.error = noSePudoLeer(ruta, f.errorString());
        return a;
    }
    return leerSueldos(f.readAll(), cuitEmpresa);
}

ImportacionSueldos importarSueldos(const QString& ruta, const QString& cuitEmpresa,
                                   const std::vector<LineaDestino>& destinos,
                                   const std::function<bool(int porMil)>& avance) {
    ImportacionSueldos out;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        out.archivo.sueldos.error = noSePudoLeer(ruta, f.errorString());
        return out;
    }
    // The first line tells the kind; a piece of the file holds it (or the first piece of a
    // longer one, which no fixed record is).
    const QByteArray comienzo = f.read(LineasArchivo::kPieza);
    const TipoArchivoSueldos tipo = tipoDeArchivo(comienzo);
    if (tipo != TipoArchivoSueldos::Csv) {
        // The payroll's legal files are read whole, as leerSueldos reads them.
        QByteArray todo = comienzo + f.readAll();
        if (f.error() != QFileDevice::NoError) {
            out.archivo.sueldos.error = noSePudoLeer(ruta, f.errorString());
            return out;
        }
        // Fixed-layout files report 1000 once, before parsing, and can still be cancelled at that
        // point.
        if (avance && !avance(1000)) {
            out.cancelada = true;
            return out;
        }
        out.archivo = leerSueldos(todo, cuitEmpresa);
        // No plan is made from a file that failed to read.
        if (out.archivo.sueldos.error.isEmpty()) out.plan = planificarSueldos(out.archivo.sueldos, destinos);
        return out;
    }

    // A CSV file is read twice (its encoding is the whole file's, then its rows), and a third
    // time only in part when its first line holds only the company's CUIT.
    const qint64 tamano = std::max<qint64>(1, f.size());
    qint64 antes = 0;
    int pasada = 0;
    LineasArchivo lineas(&f, LineasArchivo::kPieza, [&](qint64 leidos) {
        // A read count below the previous one means a new pass over the file began. Each pass is
        // worth 500, capped at 1000: for a 1000-byte file, 400 bytes into the second pass gives
        // (1000 + 400) * 500 / 1000 = 700.
        if (leidos < antes) ++pasada;
        antes = leidos;
        return !avance || avance(int(std::min<qint64>(1000, (pasada * tamano + leidos) * 500 / tamano)));
    });
    // f has already been read past its first piece, so lineas is set alPrincipio before the plan
    // reads through it.
    lineas.alPrincipio();
    out.plan = planificarArchivoSueldos(lineas, cuitEmpresa, destinos, &out.archivo.sueldos);
    out.cancelada = lineas.cancelado();
    // A read error replaces whatever error the rows left.
    if (!lineas.error().isEmpty()) out.archivo.sueldos.error = noSePudoLeer(ruta, lineas.error());
    return out;
}

// Example: "202403" gives "03/2024".
QString periodoArchivoVisible(const QString& aaaamm) { return aaaamm.mid(4, 2) + QLatin1Char('/') + aaaamm.left(4); }

// Example: "0324" gives "03/2024".
QString periodoHojaVisible(const QString& mmaa) { return mmaa.left(2) + QStringLiteral("/20") + mmaa.mid(2, 2); }

std::optional<QString> preguntaPeriodo(const ArchivoLeido& archivo, const QString& periodoHoja) {
    // Only leerLsd sets a period, while leerF931 and the CSV path leave it empty, so those kinds
    // never ask.
    if (archivo.periodo.isEmpty()) return std::nullopt;
    const QString delArchivo = periodoArchivoVisible(archivo.periodo), deLaHoja = periodoHojaVisible(periodoHoja);
    // The periods are compared in their shown form, so "202403" and "0324" agree.
    if (delArchivo == deLaHoja) return std::nullopt;
    return QStringLiteral("El archivo es del periodo %1 y la liquidacion es del %2. ¿Importar de todos modos?")
        .arg(delArchivo, deLaHoja);
}

QString resumenImportacion(const ArchivoLeido& archivo, const PlanSueldos& plan) {
    QStringList out;
    switch (archivo.tipo) {
        case TipoArchivoSueldos::Csv:
            // A CSV file has no layout facts to show, so its preview is the plan alone.
            return resumenPlan(plan);
        case TipoArchivoSueldos::Lsd:
            out << QStringLiteral("Archivo: Libro de Sueldos Digital (LSD)")
                << QStringLiteral("CUIT: %1 - Período: %2 - Tipo de envío: %3 (%4)")
                       .arg(cuil::toShown(archivo.cuit), periodoArchivoVisible(archivo.periodo), archivo.envio,
                            archivo.envio == QLatin1String("RE") ? QStringLiteral("rectificativo")
                                                                 : QStringLiteral("normal"));
            if (archivo.envio == QLatin1String("RE")) out << QStringLiteral("Archivo rectificativo (RE)");
            out << QStringLiteral("Sueldo tomado de: %1 (registros 04, columnas 161 a 175)").arg(archivo.campo);
            break;
        case TipoArchivoSueldos::F931:
            out << QStringLiteral("Archivo: F.931 (SICOSS, versión 42)")
                << QStringLiteral("Sueldo tomado de: %1 (columnas 70 a 81)").arg(archivo.campo)
                << QStringLiteral("Conceptos no remunerativos del archivo: %1. No se suman al sueldo.")
                       .arg(importeEnVista(db::Decimal(archivo.noRemunerativos)));
            break;
    }
    out << QString() << resumenPlan(plan);
    return out.join(QLatin1Char('\n'));
}

}  // namespace settlement
