/*
 * Draws a Tabla as an A4 list. pintorTabla builds a painter function that scales millimetres from
 * the page rectangle it is given. It draws the title block and column titles, then the rows,
 * starting a new page with the header repeated whenever the next row would pass the bottom margin.
 * It ends with a rule and the closing lines. The preview and PDF entry points hand that same
 * painter to the report module with the A4 size.
 */
#include "report/tabla.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSizeF>
#include <algorithm>
#include <numeric>

namespace report {

namespace {

const QSizeF kA4(210, 297);

}  // namespace

Pintor pintorTabla(const Tabla& t) {
    // The lambda holds its own copy of t, so the painter stays usable after the caller's Tabla is
    // gone.
    return [t](QPainter& p, const QRectF& pagina) {
        // mm is device units per millimetre, taken as the page width over A4's 210.
        const double mm = pagina.width() / kA4.width();
        const QRectF area = pagina.adjusted(15 * mm, 15 * mm, -15 * mm, -15 * mm);
        const auto fuente = [&](double puntos, bool negrita) {
            QFont f(QStringLiteral("DejaVu Sans"));
            // Points become pixels at 0.3528 mm per point, with at least 1 pixel. fuente also sets
            // the painter's font and returns a row height a quarter larger than the font's line
            // height.
            f.setPixelSize(std::max(1, int(puntos * 0.3528 * mm)));
            f.setBold(negrita);
            p.setFont(f);
            return QFontMetricsF(f, p.device()).height() * 1.25;
        };
        // The column weights are summed, with a floor of 1 so the division is never by zero.
        // Example: anchos {2, 1, 1} across the 180 mm between margins gives 90, 45 and 45 mm.
        const int total = std::max(1, std::accumulate(t.anchos.begin(), t.anchos.end(), 0));
        const auto celdas = [&](const QStringList& textos, double y, double alto) {
            double x = area.left();
            for (int i = 0; i < t.columnas.size(); ++i) {
                const double ancho = area.width() * (i < int(t.anchos.size()) ? t.anchos[size_t(i)] : 1) / total;
                const bool derecha = std::find(t.derecha.begin(), t.derecha.end(), i) != t.derecha.end();
                p.drawText(QRectF(x + 1 * mm, y, ancho - 2 * mm, alto),
                           static_cast<int>(Qt::AlignVCenter | (derecha ? Qt::AlignRight : Qt::AlignLeft) |
                                            Qt::TextSingleLine),
                           i < textos.size() ? textos[i] : QString());
                x += ancho;
            }
        };
        double y = area.top();
        const auto cabecera = [&] {
            double alto = fuente(14, true);
            p.drawText(QRectF(area.left(), y, area.width(), alto), Qt::AlignLeft | Qt::AlignVCenter, t.titulo);
            y += alto;
            alto = fuente(9, false);
            for (const QString& l : t.encabezado) {
                p.drawText(QRectF(area.left(), y, area.width(), alto), Qt::AlignLeft | Qt::AlignVCenter, l);
                y += alto;
            }
            y += alto / 2;
            alto = fuente(8, true);
            celdas(t.columnas, y, alto);
            y += alto;
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        };
        cabecera();
        for (const QStringList& fila : t.filas) {
            const double alto = fuente(8, false);
            if (y + alto > area.bottom()) {
                if (auto* hojas = dynamic_cast<QPagedPaintDevice*>(p.device())) hojas->newPage();
                y = area.top();
                cabecera();
                // cabecera leaves the bold column-title font set, so the row font is set again
                // before the row is drawn.
                fuente(8, false);
            }
            celdas(fila, y, alto);
            y += alto;
        }
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        const double alto = fuente(9, false);
        y += alto / 2;
        for (const QString& l : t.pie) {
            // Closing lines that overflow go onto a new page without the header.
            if (y + alto > area.bottom()) {
                if (auto* hojas = dynamic_cast<QPagedPaintDevice*>(p.device())) hojas->newPage();
                y = area.top();
            }
            p.drawText(QRectF(area.left(), y, area.width(), alto), Qt::AlignLeft | Qt::AlignVCenter, l);
            y += alto;
        }
    };
}

void previewTabla(QWidget* parent, const Tabla& t) { preview(parent, t.titulo, kA4, pintorTabla(t)); }

bool pdfTabla(const QString& ruta, const Tabla& t) { return paintPdf(ruta, t.titulo, kA4, pintorTabla(t)); }

}  // namespace report
