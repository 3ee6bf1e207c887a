#pragma once
#include <QWidget>

#include "data/statement.h"
#include "data/transaction.h"

class QPushButton;
class QStandardItemModel;
class QTableView;

// The slip window: every period of "enviado", and the deposit slip of the chosen one.
class TFimpboleta : public QWidget {
    Q_OBJECT
public:
    // Columns of Rxb, in the grid's order.
    enum Column { ColPeriodo, ColFechaLiq, ColImporte, ColEnviado, ColFechaE, ColImpreso, ColDepositado, ColCount };
    // Role holding a row's amount as db::Money units (ten-thousandths).
    static constexpr int MoneyRole = Qt::UserRole + 1;

    explicit TFimpboleta(QWidget* parent = nullptr);
    ~TFimpboleta() override;

    QTableView* JvDBGrid1 = nullptr;
    QStandardItemModel* Rxb = nullptr;
    QPushButton* Button1 = nullptr;  // "Imprimir"
    QPushButton* Button2 = nullptr;  // "Salir"

    db::Transaction timpb;
    db::Statement sqlimpb;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
};
