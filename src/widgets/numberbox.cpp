/*
 * NumberBox holds an exact decimal in value_ and shows it as plain editing text while it has the
 * focus, or through format_ otherwise. Every edit passes the NumberInput validator, which calls
 * parse(). The textEdited handler re-reads the text and emits valueChanged only when the value
 * actually differs. keyPressEvent filters typed characters and uses edited_, which that handler
 * sets, to beep when a key changed nothing.
 */
#include "widgets/numberbox.h"

#include "data/money.h"

#include <QKeyEvent>
#include <QLocale>
#include <QValidator>
#include <cmath>
#include <stdexcept>

#include "widgets/keyfilters.h"

namespace widgets {

namespace {
// Refuses any edit (typed or pasted) that would leave a text parse() does not read.
class NumberInput : public QValidator {
public:
    using QValidator::QValidator;
    // Only Acceptable or Invalid is returned, so partial texts such as "-" or "12," must read as
    // ok in parse() or they could never be typed.
    State validate(QString& input, int&) const override {
        bool ok = false;
        NumberBox::parse(input, &ok);
        return ok ? Acceptable : Invalid;
    }
};
}  // namespace

NumberBox::NumberBox(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new NumberInput(this));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        // keyPressEvent clears this flag before handling a key and reads it afterwards to learn
        // whether the text changed.
        edited_ = true;
        bool ok = false;
        const db::Decimal v = parse(t, &ok);
        if (ok && v != value_) {
            value_ = v;
            emit valueChanged(v);
        }
    });
    showValue();
}

void NumberBox::setValue(db::Decimal v) {
    const bool changed = v != value_;
    value_ = v;
    showValue();
    if (changed) emit valueChanged(v);
}

void NumberBox::setDisplayFormat(const QString& format) {
    format_ = format;
    showValue();
}

void NumberBox::showValue() { setText(hasFocus() ? editingText(value_) : format(value_, format_)); }

void NumberBox::focusInEvent(QFocusEvent* e) {
    setText(editingText(value_));
    QLineEdit::focusInEvent(e);
    // Selecting everything lets the first typed digit replace the whole number.
    selectAll();
}

void NumberBox::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!hasFocus()) setText(format(value_, format_));
}

void NumberBox::keyPressEvent(QKeyEvent* e) {
    if (isTypedCharacter(e)) {
        const QChar c = e->text().at(0);
        const bool separator = c == QLatin1Char('.') || c == QLatin1Char(',');
        const bool accepted =
            (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('-') || (separator && !integerOnly_);
        // The validator has the last word: a second separator, a minus not in front or a
        // whole digit too many leave the text as it was.
        edited_ = false;
        // Both separators insert the locale's point: "." typed in a comma locale inserts ",".
        if (accepted && separator)
            insert(QLocale().decimalPoint());
        else if (accepted)
            QLineEdit::keyPressEvent(e);
        if (!edited_) beep();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

QString NumberBox::editingText(db::Decimal v) {
    return v.toPlainString().replace(QLatin1Char('.'), QLocale().decimalPoint());
}

db::Decimal NumberBox::parse(const QString& text, bool* ok) {
    const QString s = text.trimmed();
    const QChar point = QLocale().decimalPoint().at(0);
    QString plain;
    int wholeDigits = 0;
    bool seenPoint = false;
    bool good = true;
    // Example in a comma locale: "-1234,5" becomes "-1234.5" with four whole digits. A thirteenth
    // whole digit, a second separator or a minus after position 0 ends the loop with good false.
    for (int i = 0; i < s.size() && good; ++i) {
        const QChar c = s.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            plain += c;
            if (!seenPoint) good = ++wholeDigits <= kMaxWholeDigits;
        } else if ((c == point || c == QLatin1Char('.') || c == QLatin1Char(',')) && !seenPoint) {
            seenPoint = true;
            plain += QLatin1Char('.');
        } else if (c == QLatin1Char('-') && i == 0) {
            plain += c;
        } else {
            good = false;
        }
    }
    if (ok) *ok = good;
    if (!good) return db::Decimal();
    try {
        return db::Decimal::parse(plain);
    } catch (const std::invalid_argument&) {
        return db::Decimal();  // "", "-", "." and "-." read as 0
    }
}

QString NumberBox::format(db::Decimal v, const QString& fmt) {
    // An empty format shows the same text as editing does.
    if (fmt.isEmpty()) return editingText(v);
    return db::textoImporte(v, fmt);
}

}  // namespace widgets
