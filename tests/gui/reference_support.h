#pragma once
// Helpers shared by the window tests of the reference data.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>

#include "modal/modal.h"
#include "reference/buscador.h"

namespace reftest {

// Shows a window as the user sees it: visible and active, so that focus moves for real.
template <typename W>
QPointer<W> abrir() {
    auto* w = new W;
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w)) qWarning("window not active");
    return QPointer<W>(w);
}

inline void activar(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w)) qWarning("window not active");
}

// The texts of every message, question and dialog asked since the log was cleared.
inline QStringList textos() {
    QStringList out;
    for (const auto& r : modal::log())
        if (r.kind != modal::Kind::Dialog) out << r.text;
    return out;
}

inline int cuantosDialogos() {
    int n = 0;
    for (const auto& r : modal::log()) n += r.kind == modal::Kind::Dialog;
    return n;
}

// Answers the search dialog as a user would: types `texto` into the search field and then
// lets `accion` finish the dialog (click a button, double click a row...). Any other question
// gets `otraRespuesta`. Records the dialogs seen in `vistos` (caption, mode).
struct Buscador {
    QString texto;
    std::function<void(TFbuscador*)> accion;
    int otraRespuesta = 1;
    QStringList captions;

    modal::Responder responder() {
        return [this](const modal::Request& r) -> int {
            if (r.kind != modal::Kind::Dialog) return otraRespuesta;
            auto* b = qobject_cast<TFbuscador*>(r.dialog);
            if (!b) return 0;
            captions << b->windowTitle();
            QWidget* previous = QApplication::activeWindow();
            activar(b);
            b->Edit1->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(b->Edit1, texto);
            accion(b);
            const int result = b->result();
            b->hide();
            if (previous) QApplication::setActiveWindow(previous);
            return result;
        };
    }
};

// The user clicks "Seleccionar" (which first takes the focus from the search field).
inline void seleccionar(TFbuscador* b) { QTest::mouseClick(b->Button1, Qt::LeftButton); }
inline void salir(TFbuscador* b) { QTest::mouseClick(b->Button2, Qt::LeftButton); }

}  // namespace reftest
