#pragma once
#include <QDialog>
#include <QStringList>
#include <vector>

#include "tablas/historial_envios.h"

class QComboBox;
class QPushButton;
namespace memtable {
class Grid;
class MemTable;
}  // namespace memtable
namespace db {
class Transaction;
}

// A read-only grid of texts (one text field per column), for the history's lists.
memtable::Grid* grillaDeTextos(QWidget* parent, const QStringList& titulos, const std::vector<int>& anchos,
                               const std::vector<QStringList>& filas, memtable::MemTable** tabla = nullptr);

// "Historial de envios...": the sendings of one period (number, date and time, employees,
// deposit amount, export file and whether it is still the one sent), and "Comparar" on two.
class TFhistorial : public QDialog {
    Q_OBJECT
public:
    TFhistorial(db::Transaction& tr, const QString& periodo, QWidget* parent = nullptr);

    memtable::Grid* grilla = nullptr;
    memtable::MemTable* envios = nullptr;
    QComboBox* anterior = nullptr;
    QComboBox* nuevo = nullptr;
    QPushButton* comparar = nullptr;
    QPushButton* salir = nullptr;

    // The grid's rows as shown: number, date and time, employees, amount, file, check.
    static std::vector<QStringList> filas(const std::vector<historial_envios::HistorialEnvio>& envios,
                                          const QString& carpeta);

public slots:
    void compararClick();

private:
    db::Transaction& tr_;
    QString periodo_;
};
