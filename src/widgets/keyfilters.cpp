#include "widgets/keyfilters.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace widgets {

namespace {
int beeps = 0;

class DigitsOnly : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::InputMethod) {
            // Dead keys and compose sequences arrive here rather than as key presses.
            auto* im = static_cast<QInputMethodEvent*>(e);
            const QString typed = im->commitString();
            QString kept;
            for (QChar c : typed)
                if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) kept += c;
            if (kept.size() != typed.size()) {
                beep();
                im->setCommitString(kept, im->replacementStart(), im->replacementLength());
            }
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (!isTypedCharacter(k)) return false;  // backspace, delete, tab, arrows, shortcuts
        const QString t = k->text();
        if (t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9')) return false;
        beep();
        return true;
    }
};

class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

bool isTypedCharacter(const QKeyEvent* k) {
    const QString t = k->text();
    if (t.isEmpty() || !t.at(0).isPrint()) return false;
    const auto mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

void beep() {
    ++beeps;
    QApplication::beep();
}

int beepCount() { return beeps; }

void installDigitsOnly(QWidget* w) { w->installEventFilter(new DigitsOnly(w)); }

void makeUpperCase(QLineEdit* e) { e->setValidator(new UpperCase(e)); }

}  // namespace widgets
