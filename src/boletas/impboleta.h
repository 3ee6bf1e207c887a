#pragma once
#include <QDate>
#include <QWidget>

#include <vector>

#include "data/money.h"
#include "data/statement.h"
#include "data/transaction.h"

class QPushButton;
class QStandardItemModel;
class QTableView;
namespace tablas {
struct Enviado;
}

// The slip window: every period of "enviado", and the deposit slip of the chosen one.
class TFimpboleta : public QWidget {
    Q_OBJECT
public:
    // Columns of Rxb, in the grid's order.
    enum Column { ColPeriodo, ColFechaLiq, ColImporte, ColEnviado, ColFechaE, ColImpreso, ColDepositado, ColCount };
    // Role holding a row's amount as db::Money units (ten-thousandths).
    static constexpr int MoneyRole = Qt::UserRole + 1;

    // The list of periods as this window shows it, shared with the window that sends the
    // slip as PDF: the model with its titles, its rows, and the grid over it.
    static QStandardItemModel* crearRxb(QObject* parent);
    static void llenarRxb(QStandardItemModel* rxb, const std::vector<tablas::Enviado>& periodos);
    static QTableView* crearGrilla(QWidget* parent, QStandardItemModel* rxb);
    static void ajustarColumnas(QTableView* grid);
    // The listed period ("mm/20aa") and amount of a row; an empty period when there is no row.
    static QString periodoDeFila(const QStandardItemModel* rxb, int row);
    static db::Money importeDeFila(const QStandardItemModel* rxb, int row);

    explicit TFimpboleta(QWidget* parent = nullptr);
    ~TFimpboleta() override;

    QTableView* JvDBGrid1 = nullptr;
    QStandardItemModel* Rxb = nullptr;
    QPushButton* Button1 = nullptr;  // "Imprimir"
    QPushButton* Button2 = nullptr;  // "Salir"

    // The day the slip is printed; invalid: the clock's. A slip printed after its due date
    // asks the payment day and adds the late-payment interest.
    QDate hoy;

    db::Transaction timpb;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
};
