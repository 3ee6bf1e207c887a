#pragma once
#include <QWidget>

#include "data/transaction.h"
#include "memtable/grid.h"
#include "memtable/memtable.h"

class TFliquidacion_2;

// The saved periods with their dates, amount and sent flag; a double click or Enter on a
// period shows its stored lines.
class TFvcheque : public QWidget {
    Q_OBJECT
public:
    explicit TFvcheque(QWidget* parent = nullptr);
    ~TFvcheque() override;

    memtable::Grid* JvDBGrid1;
    memtable::MemTable* rx1;

    db::Transaction tvcc;

    // Field positions of rx1 (its names differ from the columns of "enviado").
    enum Campo { fecha, periodo, fecha_liq, importe, enciado, envios, ultimo_envio };

    // Tests may look at the detail while it is shown (through the modal seam).
    TFliquidacion_2* detalleAbierto() const { return detalle_; }

public slots:
    void FormCreate();
    void JvDBGrid1DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFliquidacion_2* detalle_ = nullptr;
};
