#pragma once
#include <QWidget>
#include <vector>

#include "data/transaction.h"
#include "tablas/tasa_interes.h"

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
namespace widgets {
class DateBox;
}

// The monthly late-payment rates the office keeps: each row holds from its day until the
// next row's. The table starts empty; the program never guesses a rate.
class TFtasas : public QWidget {
    Q_OBJECT
public:
    enum Column { ColDesde, ColTasa, ColFuente, ColCount };

    explicit TFtasas(QWidget* parent = nullptr);

    QTableView* JvDBGrid1 = nullptr;
    QStandardItemModel* Rxt = nullptr;
    widgets::DateBox* desde = nullptr;
    QLineEdit* tasa = nullptr;
    QLineEdit* fuente = nullptr;
    QPushButton* Button1 = nullptr;  // "Grabar"
    QPushButton* Button2 = nullptr;  // "Borrar"
    QPushButton* Button3 = nullptr;  // "Salir"

    db::Transaction ttasas;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();

private:
    void mostrarFila(int row);
    std::vector<tasa_interes::TasaInteres> filas_;
};

// The rate typed in a box ("4,5" or "4.5"), in percent; nothing when it is not a number
// from 0 to 100 with at most four decimals.
std::optional<db::Money> leerTasa(const QString& texto);
