/*
 * Input filters for line edits. DigitsOnly and DigitsUpToKeys refuse typed characters as event
 * filters. DigitsUpTo and UpperCase are validators. UnionText refuses typed characters and cleans
 * an edit after it happens. Every refusal goes through beep, which counts calls, and
 * isTypedCharacter tells characters apart from editing keys and shortcuts.
 */
#include "widgets/keyfilters.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include "data/cp1252.h"

namespace widgets {

namespace {
// Never reset: a caller compares beepCount before and after.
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
            // Any dropped character gives a single beep, and only the digits are committed; for
            // example, "1a2" commits "12".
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
        // Only ASCII digits pass; a digit from another script is refused like a letter.
        if (t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9')) return false;
        beep();
        return true;
    }
};

class DigitsUpTo : public QValidator {
public:
    DigitsUpTo(QObject* parent, qint64 maximo) : QValidator(parent), maximo_(maximo) {}
    State validate(QString& input, int&) const override {
        // An empty text is only intermediate, so the user can clear the box, but an empty box is
        // not acceptable input.
        if (input.isEmpty()) return Intermediate;
        return digitsUpTo(input, maximo_) ? Acceptable : Invalid;
    }

private:
    qint64 maximo_;
};

// Beeps at a typed digit that the validator refuses, as the digits filter does at a letter.
class DigitsUpToKeys : public QObject {
public:
    DigitsUpToKeys(QLineEdit* e, qint64 maximo) : QObject(e), edit_(e), maximo_(maximo) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (!isTypedCharacter(k)) return false;
        // Builds the text the key would leave, with the selection replaced or the character
        // inserted at the cursor. For example, with "99" and maximo 150, typing "9" at the end
        // gives "999", which beeps.
        QString candidate = edit_->text();
        int at = edit_->cursorPosition();
        if (edit_->hasSelectedText()) {
            at = edit_->selectionStart();
            candidate.remove(at, edit_->selectedText().size());
        }
        candidate.insert(at, k->text());
        // A text longer than maxLength is left to the edit, which refuses the key itself.
        if (candidate.size() > edit_->maxLength() || digitsUpTo(candidate, maximo_)) return false;
        beep();
        return true;
    }

private:
    QLineEdit* edit_;
    qint64 maximo_;
};

bool admitted(const QString& text) { return acceptedUnionText(text) == text; }

class UnionText : public QObject {
public:
    explicit UnionText(QLineEdit* e) : QObject(e), edit_(e) {
        // Only the user's edits: a paste, a drop, a composed character.
        connect(e, &QLineEdit::textEdited, this, &UnionText::cleanEdit);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (!isTypedCharacter(k) || admitted(k->text())) return false;
        beep();
        return true;
    }

private:
    void cleanEdit(const QString& text) {
        const QString kept = acceptedUnionText(text);
        if (kept == text) return;
        // The cursor goes to the cleaned length of the text that stood before it. For example,
        // with two refused characters before the cursor, it moves two places left.
        const int cursor = int(acceptedUnionText(text.left(edit_->cursorPosition())).size());
        edit_->setText(kept);
        edit_->setCursorPosition(cursor);
        beep();
    }

    QLineEdit* edit_;
};

class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Rewrites the input in place and never refuses it.
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

bool isTypedCharacter(const QKeyEvent* k) {
    const QString t = k->text();
    if (t.isEmpty() || !t.at(0).isPrint()) return false;
    // Keypad and group-switch modifiers are ignored, so a keypad digit or a letter typed in a
    // switched layout still counts as typed.
    const auto mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

void beep() {
    ++beeps;
    QApplication::beep();
}

int beepCount() { return beeps; }

void installDigitsOnly(QWidget* w) { w->installEventFilter(new DigitsOnly(w)); }

bool digitsUpTo(const QString& text, qint64 maximo) {
    // More than 19 digits cannot fit in a qint64, so the text fails before parsing.
    if (text.isEmpty() || text.size() > 19) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    return ok && v <= qulonglong(maximo);
}

void installDigitsUpTo(QLineEdit* e, qint64 maximo) {
    // Three layers: the digit filter beeps at letters, the key filter beeps at digits that would
    // pass maximo, and the validator refuses whole pasted texts.
    installDigitsOnly(e);
    e->installEventFilter(new DigitsUpToKeys(e, maximo));
    e->setValidator(new DigitsUpTo(e, maximo));
}

QString acceptedUnionText(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t u = c.unicode();
        qsizetype units = 1;
        // A surrogate pair is judged as one code point, so the whole character is kept or dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(c, text[i + 1]);
            units = 2;
        }
        if (cp1252::admitidoEnCampo(u)) {
            kept.append(text.mid(i, units));
        } else if (u == U'\n' || u == U'\r' || u == U'\t' || u == 0x2028 || u == 0x2029) {
            // "Calle 1" + line break + "Piso 2" reads on as "Calle 1 Piso 2".
            if (!kept.endsWith(QLatin1Char(' '))) kept.append(QLatin1Char(' '));
        }
        i += units - 1;
    }
    return kept;
}

void installUnionTextFilter(QLineEdit* e) { e->installEventFilter(new UnionText(e)); }

void makeUpperCase(QLineEdit* e) { e->setValidator(new UpperCase(e)); }

}  // namespace widgets
