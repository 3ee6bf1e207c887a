#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/listado.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The rows of a search, read whole and shown read-only in the dialog's grid.
class ConsultaBusqueda : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ConsultaBusqueda(QObject* parent = nullptr);

    void open(tablas::Listado leidas);  // shows these rows
    void close();                       // forgets the rows
    bool isOpen() const { return open_; }

    const QStringList& fieldNames() const { return names_; }
    // Column `name` of row `row`; an empty field (reads "" and 0) when there is no such row.
    db::Field field(int row, const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList names_;
    std::vector<std::vector<QVariant>> rows_;
    bool open_ = false;
};

// The generic look-up dialog. Callers follow one contract: create it with themselves as
// owner, PrepararBusqueda(mode), show it modally, read the current row's columns when
// `seleccion` is 1, and free it in every case (see buscar() below).
class TFbuscador : public QDialog {
    Q_OBJECT
public:
    explicit TFbuscador(QWidget* owner = nullptr);
    ~TFbuscador() override;

    // "concepto", "localidad", "afiliado" or "periodo".
    void PrepararBusqueda(const QString& tipoBusqueda);

    // Column `name` of the grid's current row (empty texts and zeros when the list is empty).
    db::Field campo(const QString& name) const;
    int filaActual() const;

    QString tipo;
    int seleccion = 0;

    QLabel* Label1;
    QLineEdit* Edit1;
    QTableView* DBGrid1;
    QPushButton* Button1;
    QPushButton* Button2;

    db::Transaction IBTransaction1;
    ConsultaBusqueda* cbusq;

public slots:
    void Edit1Exit();
    void Button1Click();
    void Button2Click();
    void DBGrid1DblClick();

private:
    void abrir(const QString& patron);
    QString buscado_;  // the text the rows shown were searched with
    // Open from the first search until the dialog goes.
    std::optional<db::UnitOfWork> busqueda_;
};

// Shows the dialog modally through the program's modal seam.
void modalExecBuscador(TFbuscador* dlg);

// The same contract without waiting for the dialog (modal/abrir.h): returns at once; `leer` is
// called with the dialog when a row is selected.
void abrirBuscador(QWidget* owner, const QString& tipo, std::function<void(TFbuscador&)> leer);

// Runs the whole contract: `leer` is called with the dialog only when a row was selected.
// Returns whether one was.
template <typename Leer>
bool buscar(QWidget* owner, const QString& tipo, Leer&& leer) {
    std::unique_ptr<TFbuscador> dlg(new TFbuscador(owner));
    dlg->PrepararBusqueda(tipo);
    modalExecBuscador(dlg.get());
    if (dlg->seleccion != 1) return false;
    leer(*dlg);
    return true;
}
