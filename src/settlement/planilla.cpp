#include "settlement/planilla.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <xlsxwriter.h>

#include "reglas/cuil.h"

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

namespace {

QString columna(int c) { return QString(QChar('A' + c)); }

}  // namespace

QByteArray planillaXlsx(const std::vector<LineaGuardada>& lineas, const Totales& totales) {
    // libxlsxwriter writes only to a named file: a private temporary folder holds it until
    // it is read back, and the caller writes the bytes where the user chose.
    QTemporaryDir carpeta;
    if (!carpeta.isValid()) return {};
    const QByteArray ruta = QFile::encodeName(carpeta.filePath(QStringLiteral("planilla.xlsx")));
    lxw_workbook* libro = workbook_new(ruta.constData());
    if (!libro) return {};
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Liquidacion");
    lxw_format* titulo = workbook_add_format(libro);
    format_set_bold(titulo);
    lxw_format* importe = workbook_add_format(libro);
    format_set_num_format(importe, "#,##0.00");
    lxw_format* importeTotal = workbook_add_format(libro);
    format_set_num_format(importeTotal, "#,##0.00");
    format_set_bold(importeTotal);
    auto texto = [&](int fila, int col, const QString& t, lxw_format* f = nullptr) {
        worksheet_write_string(hoja, lxw_row_t(fila), lxw_col_t(col), t.toUtf8().constData(), f);
    };
    auto numero = [&](int fila, int col, db::Money m, lxw_format* f) {
        worksheet_write_number(hoja, lxw_row_t(fila), lxw_col_t(col), m.toDouble(), f);
    };

    const QStringList titulos{
        QStringLiteral("CUIL"),      QStringLiteral("Nombre"),       QStringLiteral("Afiliado"),
        QStringLiteral("Sueldo"),    QStringLiteral("Cta.Sindical"), QStringLiteral("Cont.Solidaria"),
        QStringLiteral("Servicios"), QStringLiteral("Ajustes"),      QStringLiteral("Total")};
    for (int c = 0; c < titulos.size(); ++c) texto(0, c, titulos[c], titulo);
    worksheet_set_column(hoja, 0, 0, 15, nullptr);
    worksheet_set_column(hoja, 1, 1, 40, nullptr);
    worksheet_set_column(hoja, 2, 2, 9, nullptr);
    worksheet_set_column(hoja, 3, 8, 16, nullptr);

    int fila = 1;
    db::Money sueldos;
    for (const LineaGuardada& l : lineas) {
        sueldos += l.sueldo;
        texto(fila, 0, cuil::toShown(l.cuil));
        texto(fila, 1, l.nombre);
        texto(fila, 2, l.afiliado ? QStringLiteral("Si") : QStringLiteral("No"));
        const db::Money montos[] = {l.sueldo,    l.cuotaSindical, l.contribucionSolidaria,
                                    l.servicios, l.ajustes,       l.total()};
        for (int c = 0; c < 6; ++c) numero(fila, 3 + c, montos[c], importe);
        ++fila;
    }
    // Rows are counted from 1 in formulas; an empty period sums an empty range.
    const int primera = 2, ultima = std::max(fila, 2);
    const int filaTotales = fila, filaCajas = fila + 1;
    texto(filaTotales, 0, QStringLiteral("Totales"), titulo);
    auto formula = [&](int col, const QString& f, db::Money valor) {
        // The value is stored with the formula, for readers that do not calculate.
        worksheet_write_formula_num(hoja, lxw_row_t(filaTotales), lxw_col_t(col), f.toUtf8().constData(), importeTotal,
                                    valor.toDouble());
    };
    auto rango = [&](int col) { return QStringLiteral("%1%2:%1%3").arg(columna(col)).arg(primera).arg(ultima); };
    formula(3, QStringLiteral("=SUM(%1)").arg(rango(3)), fila > 1 ? sueldos : db::Money());
    const db::Money cajas[] = {totales.cuotaSindical, totales.contribucionSolidaria, totales.servicios,
                               totales.ajustes};
    for (int c = 0; c < 4; ++c) formula(4 + c, QStringLiteral("=ROUND(SUM(%1),2)").arg(rango(4 + c)), cajas[c]);
    formula(8, QStringLiteral("=SUM(E%1:H%1)").arg(filaTotales + 1), totales.total);
    texto(filaCajas, 0, QStringLiteral("Cajas del programa"), titulo);
    const db::Money todas[] = {totales.cuotaSindical, totales.contribucionSolidaria, totales.servicios, totales.ajustes,
                               totales.total};
    for (int c = 0; c < 5; ++c) numero(filaCajas, 4 + c, todas[c], importeTotal);

    if (workbook_close(libro) != LXW_NO_ERROR) return {};
    QFile f(QFile::decodeName(ruta));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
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
    filas << QStringList{QStringLiteral("Totales"),
                         QString(),
                         QString(),
                         importePlanilla(sueldos),
                         importePlanilla(totales.cuotaSindical),
                         importePlanilla(totales.contribucionSolidaria),
                         importePlanilla(totales.servicios),
                         importePlanilla(totales.ajustes),
                         importePlanilla(totales.total)}
                 .join(QLatin1Char(';'));
    return QByteArray("\xEF\xBB\xBF") + filas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

}  // namespace settlement
