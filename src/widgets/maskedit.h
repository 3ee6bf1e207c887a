#pragma once
#include <QLineEdit>

namespace widgets {

// A masked edit with required digit positions, as the forms use for CUIL and CUIT:
// "00-00000000-0" shows as "  -        - " when nothing is typed. Once the user has typed
// into it, it cannot be left (tab or click elsewhere in the form) until every required
// position is filled: it says so and keeps the focus. Escape drops the typing.
class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // `qtMask` in QLineEdit's notation, e.g. "99-99999999-9" (9 = required digit).
    explicit MaskEdit(const QString& qtMask, QWidget* parent = nullptr);
    // The CUIL/CUIT mask "00-00000000-0".
    static MaskEdit* cuil(QWidget* parent = nullptr);

    // The text with its blanks, always as long as the mask ("  -        - " when empty).
    QString editText() const { return displayText(); }
    // Sets the text as shown (blanks included); the edit counts as not typed into.
    void setEditText(const QString& shown);
    // Every required position holds a character.
    bool isComplete() const { return hasAcceptableInput(); }

    static QString refusalText();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool allowLeave(Qt::FocusReason reason);
    QString textOnEntry_;
    bool refusing_ = false;
};

}  // namespace widgets
