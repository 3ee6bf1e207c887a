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

QStringList titulosPlanilla() {
    QStringList t{QStringLiteral("CUIL"), QStringLiteral("Nombre"), QStringLiteral("Afiliado")};
    for (const reglas::NombreImporte& n : reglas::kImportes) t << QString::fromLatin1(n.titulo);
    return t << QStringLiteral("Total");
}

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

    constexpr int kPrimerImporte = 3;
    constexpr int kColumnaTotal = kPrimerImporte + int(reglas::kCantidadImportes);
    const QStringList titulos = titulosPlanilla();
    for (int c = 0; c < titulos.size(); ++c) texto(0, c, titulos[c], titulo);
    worksheet_set_column(hoja, 0, 0, 15, nullptr);
    worksheet_set_column(hoja, 1, 1, 40, nullptr);
    worksheet_set_column(hoja, 2, 2, 9, nullptr);
    worksheet_set_column(hoja, kPrimerImporte, kColumnaTotal, 16, nullptr);

    int fila = 1;
    reglas::Importes sumas;
    for (const LineaGuardada& l : lineas) {
        sumas += l.importes;
        texto(fila, 0, cuil::toShown(l.cuil));
        texto(fila, 1, l.nombre);
        texto(fila, 2, l.afiliado ? QStringLiteral("Si") : QStringLiteral("No"));
        for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
            numero(fila, kPrimerImporte + int(i), l.importes[i], importe);
        numero(fila, kColumnaTotal, l.total(), importe);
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
    // A deposited amount's total is its box (the sum rounded once to cents); the salaries add up as they are.
    int primeraCaja = kColumnaTotal, ultimaCaja = kPrimerImporte;
    texto(filaCajas, 0, QStringLiteral("Cajas del programa"), titulo);
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i) {
        const int col = kPrimerImporte + int(i);
        if (!reglas::kImportes[i].deposita) {
            formula(col, QStringLiteral("=SUM(%1)").arg(rango(col)), sumas[i]);
            continue;
        }
        formula(col, QStringLiteral("=ROUND(SUM(%1),2)").arg(rango(col)), totales.columnas[i]);
        numero(filaCajas, col, totales.columnas[i], importeTotal);
        primeraCaja = std::min(primeraCaja, col);
        ultimaCaja = std::max(ultimaCaja, col);
    }
    formula(kColumnaTotal,
            QStringLiteral("=SUM(%1%3:%2%3)").arg(columna(primeraCaja), columna(ultimaCaja)).arg(filaTotales + 1),
            totales.total);
    numero(filaCajas, kColumnaTotal, totales.total, importeTotal);

    if (workbook_close(libro) != LXW_NO_ERROR) return {};
    QFile f(QFile::decodeName(ruta));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray planillaCsv(const std::vector<LineaGuardada>& lineas, const Totales& totales) {
    QStringList filas;
    filas << titulosPlanilla().join(QLatin1Char(';'));
    reglas::Importes sumas;
    for (const LineaGuardada& l : lineas) {
        sumas += l.importes;
        QStringList campos{cuil::toShown(l.cuil), campo(l.nombre),
                           l.afiliado ? QStringLiteral("Si") : QStringLiteral("No")};
        for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i) campos << importePlanilla(l.importes[i]);
        filas << (campos << importePlanilla(l.total())).join(QLatin1Char(';'));
    }
    // A deposited amount's total is its box; the salaries add up as they are.
    QStringList totalesFila{QStringLiteral("Totales"), QString(), QString()};
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        totalesFila << importePlanilla(reglas::kImportes[i].deposita ? totales.columnas[i] : sumas[i]);
    filas << (totalesFila << importePlanilla(totales.total)).join(QLatin1Char(';'));
    return QByteArray("\xEF\xBB\xBF") + filas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

}  // namespace settlement
