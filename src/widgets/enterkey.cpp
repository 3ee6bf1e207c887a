/*
 * Installs on a widget an event filter, owned by that widget, that turns a press of Return or the
 * keypad's Enter into a call of the action and stops the key there.
 */
#include "widgets/enterkey.h"

#include <QKeyEvent>
#include <QWidget>

namespace widgets {

namespace {
class EnterKey : public QObject {
public:
    EnterKey(QWidget* w, std::function<void()> action) : QObject(w), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};
}  // namespace

void onEnter(QWidget* w, std::function<void()> action) { w->installEventFilter(new EnterKey(w, std::move(action))); }

}  // namespace widgets
