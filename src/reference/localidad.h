#pragma once
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "data/transaction.h"
#include "reference/localidad_datos.h"

class QLineEdit;
class QToolButton;

// The localities one row at a time, in code order. Edits are posted inside the window's own
// transaction, whose default action is rollback: they are seen while the window is open and
// never kept.
class TFlocalidad : public QWidget {
    Q_OBJECT
public:
    explicit TFlocalidad(QWidget* parent = nullptr);
    ~TFlocalidad() override;

    QLineEdit* DBEdit1;  // codigo
    QLineEdit* DBEdit2;  // nombre
    QLineEdit* DBEdit3;  // codpostal
    QLineEdit* DBEdit4;  // provincia
    QWidget* DBNavigator1;
    QToolButton* nbFirst;
    QToolButton* nbPrior;
    QToolButton* nbNext;
    QToolButton* nbLast;

    db::Transaction Tlocalidad;

    int recNo() const { return current_; }  // -1 when the table is empty
    int recordCount() const { return int(rows_.size()); }
    bool editando() const { return editing_; }

public slots:
    void FormCreate();
    void First();
    void Prior();
    void Next();
    void Last();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void moveTo(int row);
    bool post();
    void mostrarFila(int row);
    void cerrar();

    std::vector<localidad_datos::Localidad> rows_;
    int current_ = -1;
    bool editing_ = false;
    bool loading_ = false;
    bool closed_ = false;
    // Open while the window is: every change posted in it is undone when it closes.
    std::optional<db::UnitOfWork> edicion_;
};
