#pragma once
#include <QWidget>
#include <vector>

#include "data/transaction.h"
#include "settlement/resumen_datos.h"

class QPainter;
class QPushButton;
class QTableWidget;

// The year at a glance: the last 24 saved periods with their withholdings, whether and when
// each was sent and whether its slip was printed, and under them a bar chart of the totals
// per month, which prints and saves as PDF through the report preview.
class TFresumen : public QWidget {
    Q_OBJECT
public:
    explicit TFresumen(QWidget* parent = nullptr);
    ~TFresumen() override;

    QTableWidget* tabla;
    QWidget* grafico;
    QPushButton* imprimir;
    QPushButton* salir;

    db::Transaction tresumen;

    // The periods shown, the most recent first.
    const std::vector<settlement::FilaResumen>& filas() const { return filas_; }

public slots:
    void cargar();
    void imprimirClick();

private:
    std::vector<settlement::FilaResumen> filas_;
};

// The chart of totals per month inside `area`: oldest month on the left, a bar each, the month
// under it and the largest total written over its bar. Shared by the window and the printout.
void pintarGraficoAportes(QPainter& painter, const QRectF& area, const std::vector<settlement::FilaResumen>& filas);
