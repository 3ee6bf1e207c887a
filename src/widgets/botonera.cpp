/*
 * Builds the common window body: the list on top, optional extra rows, then a right-aligned row of
 * buttons, each one bound to its keys through atajo. The buttons are returned in the order they
 * were given.
 */
#include "widgets/botonera.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "widgets/atajos.h"

namespace widgets {

std::vector<QPushButton*> disponerLista(QWidget* ventana, QWidget* lista, QLayout* debajo,
                                        std::initializer_list<Boton> botones) {
    std::vector<QPushButton*> hechos;
    auto* fila = new QHBoxLayout;
    // The stretch goes first, so the buttons sit at the right edge.
    fila->addStretch();
    for (const Boton& b : botones) {
        auto* boton = new QPushButton(b.texto, ventana);
        boton->setObjectName(b.nombre);
        atajo(ventana, boton, b.teclas);
        fila->addWidget(boton);
        hechos.push_back(boton);
    }
    // Constructing the layout with the window installs it as the window's layout.
    auto* layout = new QVBoxLayout(ventana);
    layout->setContentsMargins(4, 4, 4, 8);
    layout->addWidget(lista);
    if (debajo) layout->addLayout(debajo);
    layout->addLayout(fila);
    return hechos;
}

// Makes the table read-only, with one whole row selected at a time and no row numbers.
void listaDeLectura(QTableView* tabla) {
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla->verticalHeader()->hide();
}

}  // namespace widgets
