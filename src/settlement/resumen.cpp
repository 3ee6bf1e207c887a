/*
 * Builds the summary window: a read-only table of saved periods, a bar chart of their totals under
 * it, and Print and Exit buttons. The constructor lays out the widgets and then calls cargar,
 * which reads the rows through the window's read-committed transaction into filas_, fills the
 * table and asks the chart to repaint. The chart widget keeps a reference to filas_, so each
 * repaint draws whatever cargar last stored. imprimirClick copies the rows and a company header
 * into a painting function for the report preview. That function draws the same table and, through
 * pintarGraficoAportes, the same chart the screen shows.
 */
#include "settlement/resumen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "report/report.h"
#include "widgets/atajos.h"

using namespace settlement;

namespace {

// Shared by the table cells, the printout and the chart's largest-total label, so all three show
// an amount with the same text.
QString importe(const db::Money& m) { return db::textoImporte(m, QStringLiteral("##,##0.00")); }

// The columns of a period, the deposited amounts in the order of reglas::kImportes: their
// headings, and a row's texts.
QStringList titulosImportes() {
    // Filters kImportes by deposita in the same order as importesDe, so each heading sits over its
    // cell.
    QStringList t;
    for (const reglas::NombreImporte& n : reglas::kImportes)
        if (n.deposita) t << QString::fromLatin1(n.tituloLargo);
    return t;
}
// Indexes columnas by the position in kImportes, not by the filtered position, so columns that are
// not deposited are skipped without shifting the rest.
QStringList importesDe(const settlement::FilaResumen& f) {
    QStringList t;
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        if (reglas::kImportes[i].deposita) t << importe(f.columnas[i]);
    return t;
}

// Paints the window's rows on every paint event and holds no data of its own.
class GraficoAportes : public QWidget {
public:
    GraficoAportes(const std::vector<FilaResumen>& filas, QWidget* parent) : QWidget(parent), filas_(filas) {
        setMinimumHeight(200);
        setAccessibleName(QStringLiteral("Grafico de totales por mes"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        pintarGraficoAportes(p, QRectF(rect()).adjusted(8, 8, -8, -8), filas_);
    }

private:
    // Refers to the window's filas_; the widget is a child of that window, so it is destroyed
    // together with the vector it reads.
    const std::vector<FilaResumen>& filas_;
};

}  // namespace

void pintarGraficoAportes(QPainter& painter, const QRectF& area, const std::vector<FilaResumen>& filas) {
    if (filas.empty()) {
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No hay periodos liquidados"));
        return;
    }
    // Oldest on the left, as a year is read.
    std::vector<const FilaResumen*> enOrden;
    enOrden.reserve(filas.size());
    // The rows arrive most recent first, so walking them backwards puts the oldest month at index
    // 0, on the left.
    for (auto it = filas.rbegin(); it != filas.rend(); ++it) enOrden.push_back(&*it);
    std::vector<double> valores;
    valores.reserve(enOrden.size());
    // Heights are computed in doubles; valores keeps the enOrden order, so an index into one is an
    // index into the other.
    for (const FilaResumen* f : enOrden) valores.push_back(f->total.toDouble());

    const QFontMetricsF fm(painter.font());
    const double renglon = fm.height();
    // Leaves one and a half text lines above the bars for the largest-total label and one and a
    // half below them for the month labels.
    const QRectF barras(area.left(), area.top() + renglon * 1.5, area.width(), area.height() - renglon * 3);
    const std::vector<QRectF> rects = barrasGrafico(barras, valores);
    // Saved and restored so the empty pen and the fill colour do not reach the base line or the
    // texts drawn after the bars.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 128, 128));
    for (const QRectF& r : rects) painter.drawRect(r);
    painter.restore();
    painter.drawLine(QPointF(area.left(), barras.bottom()), QPointF(area.right(), barras.bottom()));

    // Months under their bars, every one when they fit, else every second.
    const double paso = area.width() / double(rects.size());
    const int cada = fm.horizontalAdvance(QStringLiteral("00/00")) * 1.1 > paso ? 2 : 1;
    for (size_t i = 0; i < rects.size(); i += cada) {
        const QString p = enOrden[i]->periodo;
        const QRectF debajo(rects[i].center().x() - paso * cada / 2, barras.bottom() + 2, paso * cada, renglon);
        // The stored "mmaa" text becomes "mm/aa", so "0324" is shown as "03/24".
        painter.drawText(debajo, Qt::AlignCenter, p.left(2) + QLatin1Char('/') + p.mid(2));
    }
    // max_element returns the first of equal values, so with a tie the label names the oldest of
    // the months that share the largest total.
    const size_t mayor = size_t(std::max_element(valores.begin(), valores.end()) - valores.begin());
    const QRectF sobre(area.left(), area.top(), area.width(), renglon);
    painter.drawText(sobre, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Mayor total: %1 (%2)")
                         .arg(importe(enOrden[mayor]->total), periodoMostrado(enOrden[mayor]->periodo)));
}

TFresumen::TFresumen(QWidget* parent)
    : QWidget(parent), tresumen(DataModule1->ibd1, db::TransactionOptions::readCommitted()) {
    setObjectName(QStringLiteral("Fresumen"));
    setWindowTitle(QStringLiteral("Resumen de aportes"));
    resize(960, 560);  // nine columns of amounts in the millions without a scroll bar

    // The column count of the table is taken from this list, so adding an amount to kImportes
    // widens the table without further changes.
    const QStringList titulos = QStringList{QStringLiteral("Periodo")} + titulosImportes() +
                                QStringList{QStringLiteral("Total"), QStringLiteral("Enviado"),
                                            QStringLiteral("Fecha envio"), QStringLiteral("Boleta impresa")};
    tabla = new QTableWidget(0, int(titulos.size()), this);
    tabla->setObjectName(QStringLiteral("tabla"));
    tabla->setAccessibleName(QStringLiteral("Periodos liquidados"));
    tabla->setHorizontalHeaderLabels(titulos);
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->verticalHeader()->hide();

    // Created before cargar runs, when filas_ is still empty; any repaint at that point shows only
    // the no-periods message.
    grafico = new GraficoAportes(filas_, this);
    grafico->setObjectName(QStringLiteral("grafico"));

    imprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("imprimir"));
    salir = new QPushButton(QStringLiteral("Salir"), this);
    salir->setObjectName(QStringLiteral("salir"));
    connect(imprimir, &QPushButton::clicked, this, &TFresumen::imprimirClick);
    connect(salir, &QPushButton::clicked, this, &QWidget::close);
    widgets::atajo(this, imprimir, QKeySequence(Qt::ALT | Qt::Key_I));
    widgets::atajo(this, salir, QKeySequence(Qt::ALT | Qt::Key_S));

    auto* botones = new QHBoxLayout;
    botones->addWidget(imprimir);
    botones->addStretch(1);
    botones->addWidget(salir);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabla, 1);
    layout->addWidget(grafico, 1);
    layout->addLayout(botones);

    // Called last because it fills tabla and repaints grafico, which must already exist.
    cargar();
}

TFresumen::~TFresumen() {
    // Only reads happen here; whatever a failed handler left open is rolled back.
    const db::RollbackOnExit fin(tresumen);
}

void TFresumen::cargar() {
    try {
        // If the read fails, the table is cleared and an error message is shown instead of leaving
        // the previous rows.
        filas_ = leerResumen(tresumen);
    } catch (const db::DbError&) {
        filas_.clear();
        modal::error(this, QStringLiteral("No se pudieron leer los periodos liquidados."));
    }
    tabla->setRowCount(int(filas_.size()));
    for (int r = 0; r < int(filas_.size()); ++r) {
        const FilaResumen& f = filas_[r];
        const QStringList textos =
            QStringList{periodoMostrado(f.periodo)} + importesDe(f) +
            QStringList{importe(f.total), f.enviado ? QStringLiteral("Si") : QStringLiteral("No"),
                        f.enviado && f.fechaEnvio.isValid() && f.fechaEnvio > QDate(1899, 12, 30)
                            ? f.fechaEnvio.toString(QStringLiteral("dd/MM/yyyy"))
                            : QString(),
                        f.impreso ? QStringLiteral("Si") : QStringLiteral("No")};
        for (int c = 0; c < textos.size(); ++c) {
            auto* item = new QTableWidgetItem(textos[c]);
            item->setTextAlignment(c >= 1 && c <= 5 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
            tabla->setItem(r, c, item);
        }
    }
    tabla->resizeColumnsToContents();
    // Schedules a repaint, and the chart then reads the filas_ just loaded.
    grafico->update();
}

void TFresumen::imprimirClick() {
    // Copied by value into the painting function below, so the printout does not refer to the
    // window's members.
    const std::vector<FilaResumen> periodos = filas_;
    QString empresa;
    try {
        // A failed company read is ignored; the header then holds only the issue date.
        empresa = empresaResumen(tresumen);
    } catch (const db::DbError&) {
    }
    // Whose summary and of which day, as any printed statement says.
    const QString encabezado = (empresa.isEmpty() ? QString() : empresa + QStringLiteral("   ")) +
                               QStringLiteral("Emitido el ") +
                               QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // A4 across: the table of periods on top, the chart under it.
    report::preview(
        this, QStringLiteral("Resumen de aportes"), QSizeF(297, 210),
        [periodos, encabezado](QPainter& p, const QRectF& page) {
            // Four percent of the width on each side; on the 297-wide page that is 11.88.
            const double margen = page.width() * 0.04;
            const QRectF area = page.adjusted(margen, margen, -margen, -margen);
            QFont titulo(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
            p.setFont(titulo);
            // Measured with the painter's device, so the line heights match the preview or printer
            // resolution rather than the screen.
            const double altoTitulo = QFontMetricsF(titulo, p.device()).height() * 1.5;
            p.drawText(QRectF(area.left(), area.top(), area.width(), altoTitulo), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Resumen de aportes"));
            QFont texto(QStringLiteral("DejaVu Sans"), 7);
            p.setFont(texto);
            const double renglon = QFontMetricsF(texto, p.device()).height() * 1.2;
            p.drawText(QRectF(area.left(), area.top() + altoTitulo, area.width(), renglon),
                       Qt::AlignLeft | Qt::AlignVCenter, encabezado);
            const QStringList titulos = QStringList{"Periodo"} + titulosImportes() +
                                        QStringList{"Total", "Enviado", "Fecha envio", "Boleta impresa"};
            // Every column gets the same width, the page width split evenly among the headings.
            const double ancho = area.width() / double(titulos.size());
            // The table starts half a line below the header line.
            double y = area.top() + altoTitulo + renglon * 1.5;
            // Draws one row of centred cells at y and moves y down one line, so rows stack in the
            // order they are called.
            auto fila = [&](const QStringList& celdas) {
                for (int c = 0; c < celdas.size(); ++c)
                    p.drawText(QRectF(area.left() + ancho * c, y, ancho, renglon), Qt::AlignCenter, celdas[c]);
                y += renglon;
            };
            fila(titulos);
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            for (const FilaResumen& f : periodos)
                fila(QStringList{periodoMostrado(f.periodo)} + importesDe(f) +
                     QStringList{importe(f.total), f.enviado ? "Si" : "No",
                                 f.enviado && f.fechaEnvio > QDate(1899, 12, 30) ? f.fechaEnvio.toString("dd/MM/yyyy")
                                                                                 : QString(),
                                 f.impreso ? "Si" : "No"});
            // One blank line, then the chart fills the rest of the area down to the bottom margin.
            y += renglon;
            pintarGraficoAportes(p, QRectF(area.left(), y, area.width(), area.bottom() - y), periodos);
        });
}
