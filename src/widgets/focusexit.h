#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace widgets {

// The "leaving the control" event of the forms: fires when the focus moves from the watched
// control to another control of the same form (tab, shortcut, or a click on a control that
// takes the focus on click, buttons included). Switching to another window, opening a popup
// or the form closing does not count as leaving.
class FocusExit : public QObject {
    Q_OBJECT
public:
    // The watcher of `w`, created on first use and owned by `w`.
    static FocusExit* of(QWidget* w);

    // A guard runs before the exit fires; returning false keeps the focus in the control
    // (the guard itself puts it back) and the exit does not fire.
    using Guard = std::function<bool(Qt::FocusReason)>;
    void setGuard(Guard g) { guard_ = std::move(g); }

signals:
    void exited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusExit(QWidget* w);
    QWidget* widget_;
    Guard guard_;
    bool hasFocus_ = false;
};

// Connects `handler` (a member slot of `receiver`, or any callable) to the exit of `w`.
template <typename Receiver, typename Func>
QMetaObject::Connection onExit(QWidget* w, Receiver* receiver, Func handler) {
    return QObject::connect(FocusExit::of(w), &FocusExit::exited, receiver, handler);
}

// The form a control belongs to: its window, or the top widget inside an MDI sub-window.
QWidget* formOf(QWidget* w);

// After a refused exit caused by a click, the click must not reach the clicked control
// (its action would run while the focus is still held elsewhere). Eats the next mouse press.
void swallowPendingClick();

}  // namespace widgets
