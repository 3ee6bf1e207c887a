#include "widgets/maskedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "modal/modal.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"

namespace widgets {

MaskEdit::MaskEdit(const QString& qtMask, QWidget* parent) : QLineEdit(parent) {
    setInputMask(qtMask + QStringLiteral("; "));
    FocusExit::of(this)->setGuard([this](Qt::FocusReason r) { return allowLeave(r); });
}

MaskEdit* MaskEdit::cuil(QWidget* parent) { return new MaskEdit(QStringLiteral("99-99999999-9"), parent); }

QString MaskEdit::refusalText() {
    return QStringLiteral("Valor de entrada no válido. Use la tecla Esc para abandonar los cambios.");
}

void MaskEdit::setEditText(const QString& shown) {
    setText(shown);
    // setText leaves the cursor after the last position, where a mask takes no typing; the
    // field is given the focus afterwards by a plain setFocus, which does not move it.
    setCursorPosition(0);
    setModified(false);
    textOnEntry_ = displayText();
}

void MaskEdit::focusInEvent(QFocusEvent* e) {
    if (!refusing_ && !isModified()) textOnEntry_ = displayText();
    QLineEdit::focusInEvent(e);
}

void MaskEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && isModified()) {
        setText(textOnEntry_);
        setModified(false);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

bool MaskEdit::allowLeave(Qt::FocusReason reason) {
    if (refusing_ || !isModified() || isComplete()) return true;
    refusing_ = true;
    QPointer<MaskEdit> self(this);
    beep();
    modal::error(this, refusalText());
    if (!self) return false;
    setFocus(Qt::OtherFocusReason);
    // The cursor goes to the first unfilled position, where typing goes on.
    const QString t = displayText();
    const int blank = t.indexOf(QLatin1Char(' '));
    if (blank >= 0) setCursorPosition(blank);
    if (reason == Qt::MouseFocusReason) swallowPendingClick();
    refusing_ = false;
    return false;
}

}  // namespace widgets
