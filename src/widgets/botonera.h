#pragma once
#include <QKeySequence>
#include <QString>
#include <initializer_list>
#include <vector>

class QLayout;
class QPushButton;
class QTableView;
class QWidget;

namespace widgets {

// A button of a list window: its caption, its object name and the keys that press it.
struct Boton {
    QString texto;
    QString nombre;
    QKeySequence teclas;
};

// Lays a list window out: `lista` on top, `debajo` under it (none when null), and the buttons
// in a row at the bottom right. The buttons are made in the order given, as children of
// `ventana`, each with its keys (see atajo), and come back in that order.
std::vector<QPushButton*> disponerLista(QWidget* ventana, QWidget* lista, QLayout* debajo,
                                        std::initializer_list<Boton> botones);

// A list that is read, never edited in place: whole rows are chosen, one at a time, and the
// rows carry no numbers.
void listaDeLectura(QTableView* tabla);

}  // namespace widgets
