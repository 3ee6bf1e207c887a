#pragma once
#include <QDialog>

#include "memtable/grid.h"
#include "memtable/memtable.h"
#include "settlement/liquidacion_datos.h"
#include "reglas/retenciones.h"
#include "settlement/rxliq.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The stored lines of one saved period, read-only, with the column totals. Filled by the
// list of saved periods (TFvcheque) and shown modally.
class TFliquidacion_2 : public QDialog {
    Q_OBJECT
public:
    explicit TFliquidacion_2(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* periodo;
    memtable::Grid* JvDBGrid1;
    memtable::NumberEdit* FloatEdit1;
    memtable::NumberEdit* FloatEdit2;
    memtable::NumberEdit* FloatEdit3;
    memtable::NumberEdit* FloatEdit5;
    memtable::NumberEdit* FloatEdit4;
    QPushButton* Button1;
    QPushButton* ExportarPlanilla;
    QPushButton* HistorialEnvios;  // "Historial de envios...": the period's sendings
    memtable::MemTable* Rxliq;

    // Shows a stored period's lines with their totals.
    void mostrarLineas(const std::vector<settlement::LineaGuardada>& lineas);
    // Adds one stored line's amounts to the totals; mostrarTotales() puts them into the boxes.
    void sumarLinea(const settlement::LineaGuardada& l);
    void mostrarTotales();
    const settlement::Totales& totales() const { return totales_; }

public slots:
    void Button1Click();
    void ExportarPlanillaClick();
    void HistorialEnviosClick();

private:
    settlement::Totales totales_;
    settlement::CajasTotales cajas_{};
    std::vector<settlement::LineaGuardada> lineas_;
};
