/*
 * Builds the month's board rows from the company list and the saved summaries, filters and totals
 * them, formats their columns and writes them out as an xlsx workbook. filas pairs each company
 * with its saved summary by database path, or a blank one carrying only its identity, and marks
 * confirmed those read since the board opened without a problem. coincide and totales work on
 * whichever rows a view passes in. The column texts are what tableroXlsx writes, so the workbook
 * shows the same words as those helpers give.
 */
#include "oficina/tablero_datos.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <map>
#include <xlsxwriter.h>

#include "reglas/cuil.h"

namespace tablero {

namespace {
// Keeps only the digits, e.g. "12-34" gives "1234".
QString soloDigitos(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c.isDigit()) out += c;
    return out;
}
}  // namespace

std::vector<FilaTablero> filas(const std::vector<empresas::Empresa>& lista, const std::vector<Resumen>& guardados,
                               const QString& periodo, const QDateTime& desde) {
    // Keyed by database path; if two summaries share a base, the later one in guardados wins.
    std::map<QString, const Resumen*> porBase;
    for (const Resumen& r : guardados) porBase[r.base] = &r;
    std::vector<FilaTablero> out;
    out.reserve(lista.size());
    for (int i = 0; i < int(lista.size()); ++i) {
        FilaTablero f;
        f.posicion = i;
        f.empresa = lista[size_t(i)];
        // A company with no saved summary gets one holding only its identity; its leido stays
        // invalid, so conDatos() is false and it shows "sin leer".
        const auto it = porBase.find(f.empresa.base);
        if (it != porBase.end()) {
            f.resumen = *it->second;
        } else {
            f.resumen.base = f.empresa.base;
            f.resumen.periodo = periodo;
            f.resumen.cuit = f.empresa.cuit;
            f.resumen.nombre = f.empresa.nombre;
        }
        // Needs a read at or after the board opened and no problem noted; a summary kept from an
        // earlier read with a new problem stays unconfirmed.
        f.confirmado = f.resumen.leido.isValid() && f.resumen.leido >= desde && f.resumen.problema.isEmpty();
        out.push_back(std::move(f));
    }
    return out;
}

bool coincide(const FilaTablero& fila, const QString& busqueda, std::optional<Estado> estado, const QDate& hoy) {
    // A state filter drops every unread row, since an unread row has no state to compare.
    if (estado && (!fila.conDatos() || fila.resumen.estado(hoy) != *estado)) return false;
    const QString buscado = busqueda.trimmed();
    // A blank search matches every row that passed the state filter.
    if (buscado.isEmpty()) return true;
    if (fila.resumen.nombre.contains(buscado, Qt::CaseInsensitive)) return true;
    // E.g. "20-123" keeps "20123", five digits, equal to its length without dashes, so it searches
    // the CUIT; "Lote 5" has one digit against six characters and searches only the name.
    const QString digitos = soloDigitos(buscado);
    // Only digits and dashes search the CUIT: a name with a number in it does not match every CUIT.
    return !digitos.isEmpty() && soloDigitos(buscado).size() == QString(buscado).remove(QLatin1Char('-')).size() &&
           fila.resumen.cuit.contains(digitos);
}

Totales totales(const std::vector<const FilaTablero*>& filas, const QDate& hoy) {
    Totales t;
    for (const FilaTablero* f : filas) {
        // Every row counts toward empresas; an unread one counts only as sinDatos and adds nothing
        // to the states or the amount.
        ++t.empresas;
        if (!f->conDatos()) {
            ++t.sinDatos;
            continue;
        }
        ++t.porEstado[size_t(f->resumen.estado(hoy))];
        // Rows without an amount add nothing; the total is the sum of the amounts present.
        if (f->resumen.importe) t.importe += *f->resumen.importe;
    }
    return t;
}

QString textoTotales(const Totales& t) {
    QStringList partes;
    // States appear in enum order and only when at least one row has them, e.g. one row liquidado
    // and three enviado give "1 liquidado, 3 enviado".
    for (int e = 0; e < kEstados; ++e)
        if (t.porEstado[size_t(e)] > 0)
            partes << QStringLiteral("%1 %2").arg(t.porEstado[size_t(e)]).arg(texto(Estado(e)));
    if (t.sinDatos > 0) partes << QStringLiteral("%1 sin leer").arg(t.sinDatos);
    // Singular only for exactly one company; with no state and no unread rows the list reads
    // "ninguna", so zero rows give "0 empresas: ninguna; ...".
    return QStringLiteral("%1 %2: %3; importe a depositar $ %4")
        .arg(t.empresas)
        .arg(t.empresas == 1 ? QStringLiteral("empresa") : QStringLiteral("empresas"))
        .arg(partes.isEmpty() ? QStringLiteral("ninguna") : partes.join(QStringLiteral(", ")))
        .arg(textoImporte(t.importe));
}

// Only a four-character "mmaa" is expanded, e.g. "1126" to "11/2026"; anything else is returned as
// given.
QString periodoMostrado(const QString& p) { return p.size() == 4 ? p.left(2) + QStringLiteral("/20") + p.mid(2) : p; }

QString textoImporte(const std::optional<db::Money>& importe) {
    // No amount gives an empty cell, not zero.
    if (!importe) return {};
    // Argentine Spanish separators: dots for thousands and a comma before the two decimals.
    return db::textoImporte(*importe, QStringLiteral("#,##0.00"), QLocale(QLocale::Spanish, QLocale::Argentina));
}

QString textoDias(const FilaTablero& fila, const QDate& hoy) {
    // Blank when nothing was read, when there is no due date and when deposited; otherwise the
    // signed days to the due date, negative once past it.
    if (!fila.conDatos() || !fila.resumen.vence.isValid()) return {};
    const Estado e = fila.resumen.estado(hoy);
    if (e == Estado::Depositado) return {};
    return QString::number(fila.resumen.diasRestantes(hoy));
}

QString textoEstado(const FilaTablero& fila, const QDate& hoy) {
    // The problem replaces the state only when nothing was ever read; a row with older figures
    // shows their state.
    if (!fila.resumen.problema.isEmpty() && !fila.conDatos()) return fila.resumen.problema;
    if (!fila.conDatos()) return QStringLiteral("sin leer");
    return texto(fila.resumen.estado(hoy));
}

QByteArray tableroXlsx(const std::vector<const FilaTablero*>& filas, const QString& periodo, const QDate& hoy) {
    // libxlsxwriter writes only to a named file: a private temporary folder holds it until read back.
    QTemporaryDir carpeta;
    if (!carpeta.isValid()) return {};
    const QByteArray ruta = QFile::encodeName(carpeta.filePath(QStringLiteral("tablero.xlsx")));
    lxw_workbook* libro = workbook_new(ruta.constData());
    // Every failure returns an empty array; the temporary folder and anything in it go when
    // carpeta leaves scope.
    if (!libro) return {};
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Tablero");
    lxw_format* negrita = workbook_add_format(libro);
    format_set_bold(negrita);
    lxw_format* importe = workbook_add_format(libro);
    format_set_num_format(importe, "#,##0.00");
    lxw_format* fecha = workbook_add_format(libro);
    format_set_num_format(fecha, "dd/mm/yyyy");
    // Strings go in as UTF-8; this lambda shadows tablero::texto, which is why the state loop
    // below names tablero::texto in full.
    auto texto = [&](int f, int c, const QString& t, lxw_format* fmt = nullptr) {
        worksheet_write_string(hoja, lxw_row_t(f), lxw_col_t(c), t.toUtf8().constData(), fmt);
    };
    auto numero = [&](int f, int c, double v, lxw_format* fmt = nullptr) {
        worksheet_write_number(hoja, lxw_row_t(f), lxw_col_t(c), v, fmt);
    };

    texto(0, 0, QStringLiteral("Tablero del mes %1").arg(periodoMostrado(periodo)), negrita);
    // Row 0 holds the title, row 1 these headers, and companies start at row 2.
    const QStringList titulos{QStringLiteral("CUIT"),   QStringLiteral("Razon Social"), QStringLiteral("Empleados"),
                              QStringLiteral("Estado"), QStringLiteral("Importe"),      QStringLiteral("Vence"),
                              QStringLiteral("Dias"),   QStringLiteral("Cifras"),       QStringLiteral("Aviso")};
    for (int c = 0; c < titulos.size(); ++c) texto(1, c, titulos[c], negrita);
    // Widths for CUIT, name, state, amount and due date only; the other columns keep the default
    // width.
    worksheet_set_column(hoja, 0, 0, 15, nullptr);
    worksheet_set_column(hoja, 1, 1, 40, nullptr);
    worksheet_set_column(hoja, 3, 3, 26, nullptr);
    worksheet_set_column(hoja, 4, 5, 14, nullptr);
    int fila = 2;
    for (const FilaTablero* f : filas) {
        const Resumen& r = f->resumen;
        texto(fila, 0, r.cuit.isEmpty() ? QString() : cuil::toShown(r.cuit));
        texto(fila, 1, r.nombre);
        // Employees only for read rows, so an unread company leaves the cell blank rather than 0.
        if (f->conDatos()) numero(fila, 2, r.empleados);
        texto(fila, 3, textoEstado(*f, hoy));
        if (r.importe) numero(fila, 4, r.importe->toDouble(), importe);
        if (r.vence.isValid()) {
            // Date only; the time parts are zero.
            lxw_datetime d{r.vence.year(), r.vence.month(), r.vence.day(), 0, 0, 0};
            worksheet_write_datetime(hoja, lxw_row_t(fila), 5, &d, fecha);
        }
        const QString dias = textoDias(*f, hoy);
        // Days go in as a number rather than text; blank whenever textoDias gives nothing.
        if (!dias.isEmpty()) numero(fila, 6, dias.toInt());
        texto(fila, 7, f->confirmado ? QStringLiteral("verificadas") : QStringLiteral("por verificar"));
        texto(fila, 8, r.aviso);
        ++fila;
    }
    const Totales t = totales(filas, hoy);
    // One empty row separates the companies from the totals.
    texto(fila + 1, 0, QStringLiteral("Totales"), negrita);
    texto(fila + 1, 1, textoTotales(t));
    numero(fila + 1, 4, t.importe.toDouble(), importe);
    int linea = fila + 2;
    // One line per state under the totals, even states with no rows: the count in column 2, its
    // name in column 3.
    for (int e = 0; e < kEstados; ++e) {
        texto(linea, 3, tablero::texto(Estado(e)));
        numero(linea, 2, t.porEstado[size_t(e)]);
        ++linea;
    }
    // The file is complete only after workbook_close; it is then read back whole.
    if (workbook_close(libro) != LXW_NO_ERROR) return {};
    QFile archivo(QFile::decodeName(ruta));
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    return archivo.readAll();
}

}  // namespace tablero
