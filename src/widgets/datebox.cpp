/*
 * A QLineEdit with a dd/MM/yyyy input mask, in which an empty text stands for day zero. date and
 * setDate convert through fromText and toText. A FocusExit guard refuses to let the focus leave
 * while the text is a partial or impossible date.
 */
#include "widgets/datebox.h"

#include <QPointer>

#include "data/dates.h"
#include "modal/modal.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"

namespace widgets {

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
    // The mask's blank is a space, so an untouched box reads as "  /  /    " and fromText finds no
    // digits in it.
    setInputMask(QStringLiteral("99/99/9999; "));
    FocusExit::of(this)->setGuard([this](Qt::FocusReason r) { return allowLeave(r); });
}

QString DateBox::refusalText() { return QStringLiteral("La fecha ingresada no es válida."); }

QString DateBox::toText(const QDate& d) {
    if (db::isDayZero(d)) return QString();
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate DateBox::fromText(const QString& shown, bool* ok) {
    QString digits;
    for (QChar c : shown)
        if (c.isDigit()) digits += c;
    // No digits at all means an empty date, which is valid; "12/  /    " has digits, so it goes on
    // to the parse and fails.
    if (digits.isEmpty()) {
        if (ok) *ok = true;
        return db::dayZero();
    }
    const QDate d = QDate::fromString(shown.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (ok) *ok = d.isValid();
    return d.isValid() ? d : db::dayZero();
}

QDate DateBox::date() const { return fromText(displayText()); }

void DateBox::setDate(const QDate& d) {
    const QString t = toText(d);
    if (t.isEmpty())
        clear();
    else
        setText(t);
    setModified(false);
}

bool DateBox::isEmptyDate() const { return db::isDayZero(date()); }

bool DateBox::isValidInput() const {
    bool ok = false;
    fromText(displayText(), &ok);
    return ok;
}

bool DateBox::allowLeave(Qt::FocusReason reason) {
    // refusing_ lets a second focus-out during the error message pass, instead of stacking another
    // message.
    if (refusing_ || isValidInput()) return true;
    refusing_ = true;
    QPointer<DateBox> self(this);
    beep();
    modal::error(this, refusalText());
    // The message runs its own event loop, and the box may be destroyed during it.
    if (!self) return false;
    setFocus(Qt::OtherFocusReason);
    if (reason == Qt::MouseFocusReason) swallowPendingClick();
    refusing_ = false;
    return false;
}

}  // namespace widgets
