#pragma once
#include <QSet>
#include <QWidget>

#include "data/transaction.h"
#include "memtable/grid.h"
#include "memtable/memtable.h"
#include "settlement/importa_sueldos.h"
#include "settlement/liquidacion_datos.h"
#include "reglas/retenciones.h"
#include "settlement/rxliq.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The monthly settlement worksheet: one line per active employee, the salary typed in and
// the withholdings computed from the concepts 5916 and 5935; saving and recalling a period.
class TFliquidacion : public QWidget {
    Q_OBJECT
public:
    explicit TFliquidacion(QWidget* parent = nullptr);
    ~TFliquidacion() override;

    QLabel* Label1;
    QLineEdit* periodo;
    QLabel* Label2;
    QPushButton* Button3;
    QPushButton* ImportarSueldos;
    memtable::Grid* JvDBGrid1;
    memtable::NumberEdit* DBFloatEdit1;
    memtable::NumberEdit* DBFloatEdit2;
    memtable::NumberEdit* DBFloatEdit3;
    memtable::NumberEdit* DBFloatEdit4;
    memtable::NumberEdit* DBFloatEdit5;
    memtable::NumberEdit* FloatEdit1;  // cuota sindical
    memtable::NumberEdit* FloatEdit2;  // contribucion solidaria
    memtable::NumberEdit* FloatEdit3;  // servicios
    memtable::NumberEdit* FloatEdit5;  // ajustes
    memtable::NumberEdit* FloatEdit4;  // total: the amount of the period
    QPushButton* Button2;
    QPushButton* Button1;

    memtable::MemTable* Rxliq;
    memtable::MemTable* Rxconcepto;

    db::Transaction tliq;

    // The totals exactly as the boxes hold them.
    const settlement::Totales& totales() const { return totalesHoja_->totales(); }
    bool cargado() const { return cargado_; }

public slots:
    void FormCreate();
    void periodoExit();
    void DBFloatEdit1Exit();
    void DBFloatEdit4Exit();
    void RxliqBeforePost(int row);
    void CalcularTotales();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ImportarSueldosClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool periodoKeyPress(QKeyEvent* event);
    std::vector<settlement::Concepto> conceptos() const;
    std::vector<settlement::LineaHoja> lineasHoja() const;
    bool grabar(const QString& p);
    settlement::ImportesLinea importes(int row) const;
    reglas::ImportesExactos importesDeFila(int row) const;
    void escribirImportes(int row, const settlement::ImportesLinea& l);
    void aplicarSueldos(const settlement::PlanSueldos& plan, db::Decimal porcentajeCuota,
                        db::Decimal porcentajeContribucion);

    // The lines' values as last loaded or saved, to tell unsaved changes on closing.
    QVariantList valoresLineas() const;
    QVariantList grabado_;

    bool cargado_ = false;
    bool closing_ = false;
    QSet<QString> activos_;  // CUILs of the active employees, as stored
    settlement::CajasTotales cajas_{};
    settlement::TotalesHoja* totalesHoja_ = nullptr;
};
