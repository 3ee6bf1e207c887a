#pragma once
#include <QDate>
#include <QWidget>
#include <vector>

#include "data/transaction.h"
#include "vencimientos/vencimientos_datos.h"

class QPushButton;
class QStandardItemModel;
class QTableView;

// The last 24 periods with their due dates, sending, slip and deposit; the deposit of a
// sent period is recorded and cleared here.
class TFvencimientos : public QWidget {
    Q_OBJECT
public:
    enum Column {
        ColPeriodo,
        ColVence,
        ColLiquidado,
        ColEnviado,
        ColImpreso,
        ColDepositado,
        ColAtraso,
        ColEstado,
        ColCount
    };

    explicit TFvencimientos(QWidget* parent = nullptr);

    // The day the window works with; invalid: the clock's.
    void setHoy(const QDate& d);
    QDate hoy() const;

    QTableView* JvDBGrid1 = nullptr;
    QStandardItemModel* Rxv = nullptr;
    QPushButton* Button1 = nullptr;  // "Registrar deposito"
    QPushButton* Button2 = nullptr;  // "Anular deposito"
    QPushButton* Button3 = nullptr;  // "Salir"

    db::Transaction tvenc;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();

private:
    // The period ("mmaa") of the chosen row and what is known of it; empty when none.
    QString periodoElegido() const;
    const vencimientos_datos::PeriodoConDeposito* datosDe(const QString& periodo) const;

    QDate hoy_;
    std::vector<vencimientos_datos::PeriodoConDeposito> periodos_;
};
