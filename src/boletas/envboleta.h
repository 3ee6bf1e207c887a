#pragma once
#include <QWidget>

#include "data/statement.h"
#include "data/transaction.h"

class QPushButton;
class QStandardItemModel;
class QTableView;

// Sends the deposit slip of a chosen period as PDF: the periods listed as the slip window
// lists them; the slip written into the export folder and handed to the user's mail program.
class TFenvboleta : public QWidget {
    Q_OBJECT
public:
    explicit TFenvboleta(QWidget* parent = nullptr);
    ~TFenvboleta() override;

    QTableView* JvDBGrid1 = nullptr;
    QStandardItemModel* Rxb = nullptr;
    QPushButton* Button1 = nullptr;  // "Enviar"
    QPushButton* Button2 = nullptr;  // "Salir"

    db::Transaction tenvb;

    // The PDF written by the last "Enviar" (empty until one was written).
    QString ultimoArchivo() const { return ultimoArchivo_; }

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();

private:
    QString ultimoArchivo_;
};
