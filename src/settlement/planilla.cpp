#include "settlement/planilla.h"

#include <QStringList>

#include "core/cuil.h"

namespace settlement {

namespace {

// A text cell. A spreadsheet takes a cell that starts with =, +, -, @ or a tab or carriage
// return as a formula: such a name is written behind an apostrophe, which the spreadsheet
// shows as text and does not run.
QString campo(QString texto) {
    static const QString formula = QStringLiteral("=+-@\t\r");
    if (!texto.isEmpty() && formula.contains(texto.front())) texto.prepend(QLatin1Char('\''));
    if (!texto.contains(QLatin1Char(';')) && !texto.contains(QLatin1Char('"')) && !texto.contains(QLatin1Char('\n')))
        return texto;
    return QLatin1Char('"') + texto.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

}  // namespace

QString importePlanilla(db::Money importe) {
    return db::textoImporte(importe, QStringLiteral("0.00"), QLocale(QLocale::Spanish, QLocale::Argentina));
}

QByteArray planillaCsv(const std::vector<LineaGuardada>& lineas, const Totales& totales) {
    QStringList filas;
    filas << QStringLiteral("CUIL;Nombre;Afiliado;Sueldo;Cta.Sindical;Cont.Solidaria;Servicios;Ajustes;Total");
    db::Money sueldos;
    for (const LineaGuardada& l : lineas) {
        sueldos += l.sueldo;
        filas << QStringList{cuil::toShown(l.cuil),
                             campo(l.nombre),
                             l.afiliado ? QStringLiteral("Si") : QStringLiteral("No"),
                             importePlanilla(l.sueldo),
                             importePlanilla(l.cuotaSindical),
                             importePlanilla(l.contribucionSolidaria),
                             importePlanilla(l.servicios),
                             importePlanilla(l.ajustes),
                             importePlanilla(l.total())}
                     .join(QLatin1Char(';'));
    }
    filas << QStringList{QStringLiteral("Totales"), QString(), QString(), importePlanilla(sueldos),
                         importePlanilla(totales.cuotaSindical), importePlanilla(totales.contribucionSolidaria),
                         importePlanilla(totales.servicios), importePlanilla(totales.ajustes),
                         importePlanilla(totales.total)}
                 .join(QLatin1Char(';'));
    return QByteArray("\xEF\xBB\xBF") + filas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

}  // namespace settlement
