#pragma once
// Helpers shared by the window tests of the reference data.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <vector>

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

// The label a control is known by: the text of the label whose buddy it is, else its
// accessible name.
inline QString etiqueta(QWidget* form, QWidget* control) {
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->buddy() == control) return l->text();
    return control->accessibleName();
}

// One control of a form as the form's table gives it.
struct Control {
    QWidget* widget;
    const char* label;
    int maxLength;  // -1: not a text box
    bool readOnly;
    bool hidden;
};

inline void comprobarControles(QWidget* form, const std::vector<Control>& controls) {
    for (const Control& c : controls) {
        const QString name = c.widget->objectName();
        QVERIFY2(!name.isEmpty(), c.label);
        QCOMPARE(etiqueta(form, c.widget), QString::fromUtf8(c.label));
        QCOMPARE(c.widget->isHidden(), c.hidden);
        if (auto* e = qobject_cast<QLineEdit*>(c.widget)) {
            if (c.maxLength >= 0) QCOMPARE(e->maxLength(), c.maxLength);
            QVERIFY2(e->isReadOnly() == c.readOnly, qPrintable(name));
        }
    }
}

// The names of the controls the tab key visits, starting at `first` (included), until it
// comes back to it or `most` controls were seen.
inline QStringList ordenTab(QWidget* first, int most = 30) {
    QStringList seen;
    first->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([&] { return first->hasFocus(); })) return {"(no focus)"};
    QWidget* at = first;
    do {
        seen << at->objectName();
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
    } while (at && at != first && seen.size() < most);
    return seen;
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
    Buscador(QString typed, std::function<void(TFbuscador*)> then, int otherAnswer = 1)
        : texto(std::move(typed)), accion(std::move(then)), otraRespuesta(otherAnswer) {}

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
// The user picks with the keyboard alone: Tab from the search text to the list (leaving the
// text runs the search) and Enter on the row the list stands on, the first one found.
inline void elegirConTeclado(TFbuscador* b) {
    QTest::keyClick(b->Edit1, Qt::Key_Tab);
    QTest::keyClick(b->DBGrid1, Qt::Key_Return);
}

}  // namespace reftest
