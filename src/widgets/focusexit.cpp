/*
 * Gives each widget one FocusExit, a child found by its object name, which watches focus events
 * through an event filter. FocusIn arms it. A FocusOut that moves the focus to another control of
 * the same form runs the guard and then emits exited. swallowPendingClick installs a one-shot
 * application filter.
 */
#include "widgets/focusexit.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace widgets {

FocusExit::FocusExit(QWidget* w) : QObject(w), widget_(w) {
    setObjectName(QStringLiteral("focusExit"));
    w->installEventFilter(this);
    // Starts armed if the widget already has the focus, since no FocusIn will arrive for that.
    hasFocus_ = w->hasFocus();
}

FocusExit* FocusExit::of(QWidget* w) {
    if (auto* existing = w->findChild<FocusExit*>(QStringLiteral("focusExit"), Qt::FindDirectChildrenOnly))
        return existing;
    return new FocusExit(w);
}

QWidget* formOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (p->isWindow()) return p;
        if (qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p;
    }
    return nullptr;
}

bool FocusExit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    if (event->type() == QEvent::FocusIn) {
        hasFocus_ = true;
        return false;
    }
    if (event->type() != QEvent::FocusOut) return false;
    // A control that was about to get the focus when another took it back never had it:
    // it is not being left.
    if (!hasFocus_) return false;
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Window switches and popups leave it armed and fire nothing.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    hasFocus_ = false;
    QWidget* next = QApplication::focusWidget();
    // QApplication::focusWidget already names the new holder when FocusOut arrives. Losing the
    // focus to nothing, or to another form, is not an exit.
    if (!next || next == widget_ || formOf(next) != formOf(widget_)) return false;
    if (!widget_->isVisible()) return false;
    QPointer<FocusExit> self(this);
    // The guard may show a modal message during which this watcher is deleted, so exited is
    // emitted only if the watcher still exists.
    if (guard_ && !guard_(reason)) return false;
    if (self) emit exited();
    return false;
}

namespace {
class ClickSwallower : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                deleteLater();
                qApp->removeEventFilter(this);
                return true;
            default:
                return false;
        }
    }
};
}  // namespace

void swallowPendingClick() {
    auto* s = new ClickSwallower(qApp);
    qApp->installEventFilter(s);
}

}  // namespace widgets
