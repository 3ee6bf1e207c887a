/*
 * Qt Test suite that drives the program's input controls inside a real, shown and active window:
 * the CUIL mask edit, the date box, the number box, the key filters, the exit hooks, the search
 * trigger and the list combo. Every test gets a fresh Form from init() and a modal responder that
 * answers 1, so a refusal is logged in modal::log instead of waiting on a person. Exit hooks and
 * button clicks append to `events`, and the tests compare that list to check which callbacks fired
 * and in what order. focusAndWait must come before any typing, because both refusals and exits
 * depend on real focus changes.
 */
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "data/dates.h"
#include "widgets/busqueda.h"
#include "modal/modal.h"
#include "widgets/datebox.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"
#include "widgets/listcombo.h"
#include "widgets/maskedit.h"
#include "widgets/numberbox.h"

// A small form holding one of each control, shown and active so that focus moves for real.
class Form : public QWidget {
public:
    // The button takes focus only by click and the tool button never takes it, and the tab order
    // runs mask, plain, date, number. untouchedMaskCanBeLeft needs Tab from the mask to reach
    // `plain`, and the flat-button test needs focus to stay put when `flat` is clicked.
    Form() {
        auto* l = new QVBoxLayout(this);
        mask = widgets::MaskEdit::cuil(this);
        plain = new QLineEdit(this);
        date = new widgets::DateBox(this);
        number = new widgets::NumberBox(this);
        button = new QPushButton(QStringLiteral("Grabar"), this);
        button->setFocusPolicy(Qt::ClickFocus);
        flat = new QToolButton(this);
        flat->setFocusPolicy(Qt::NoFocus);
        for (QWidget* w : std::initializer_list<QWidget*>{mask, plain, date, number, button, flat}) l->addWidget(w);
        setTabOrder(mask, plain);
        setTabOrder(plain, date);
        setTabOrder(date, number);
    }
    widgets::MaskEdit* mask;
    QLineEdit* plain;
    widgets::DateBox* date;
    widgets::NumberBox* number;
    QPushButton* button;
    QToolButton* flat;
};

class WidgetsTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt by init() and destroyed by cleanup(), so no focus, text or hook carries over from
    // one test to the next.
    std::unique_ptr<Form> form;
    // Names of exits and clicks in the order they fired; focusAndWait empties it, so only what the
    // test itself causes is compared.
    QStringList events;

    // setFocus can take effect only after events are processed, so QTRY_VERIFY spins the event
    // loop until the widget really holds focus. The exit that leaving the previous field may fire
    // is then cleared, so it never shows up in a test's expected list.
    void focusAndWait(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(w->hasFocus());
        events.clear();
    }
    // Texts of the modal requests logged since the last modal::clearLog, in order; tests compare
    // them with each widget's refusalText.
    QStringList messages() const {
        QStringList out;
        for (const auto& r : modal::log()) out << r.text;
        return out;
    }

private slots:
    // Argentine Spanish gives a comma as the decimal separator and a dot for thousands, which the
    // number box expectations depend on: 1234.5 shows as "1.234,50".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina)); }

    // The window must be active before focus can move for real, so the test waits for that before
    // it connects the exit hooks and clicks. The responder is installed before the form exists, so
    // any request made from the start is answered.
    void init() {
        modal::clearLog();
        modal::setResponder([](const modal::Request&) { return 1; });
        events.clear();
        form = std::make_unique<Form>();
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        widgets::onExit(form->mask, this, [this] { events << "maskExit"; });
        widgets::onExit(form->plain, this, [this] { events << "plainExit"; });
        connect(form->button, &QPushButton::clicked, this, [this] { events << "clicked"; });
        connect(form->flat, &QToolButton::clicked, this, [this] { events << "flatClicked"; });
    }
    void cleanup() {
        form.reset();
        modal::clearResponder();
    }

    void maskShowsBlanksAndTakesDigits() {
        // With no focus and no typing, the mask shows its two separators and a blank in each of
        // the 2 + 8 + 1 digit places.
        QCOMPARE(form->mask->editText(), QStringLiteral("  -        - "));
        focusAndWait(form->mask);
        // Eleven digits fill the eleven places, and the cursor steps over the separators on its
        // own.
        QTest::keyClicks(form->mask, "20123456789");
        QCOMPARE(form->mask->editText(), QStringLiteral("20-12345678-9"));
        QVERIFY(form->mask->isComplete());
    }

    // The program empties or fills the field (a form's load, "Nuevo Legajo") and then gives it
    // the focus: the clerk's typing must land in it, not after its last position.
    void maskTakesTypingAfterTheProgramSetsItsText_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("set");
        // Three ways the program may reset the field: empty text, the blank mask itself, and
        // emptying a field that held a full CUIL. In each case typing must start at the first
        // digit place.
        QTest::newRow("emptied") << QString() << QString();
        QTest::newRow("blank mask") << QString() << QStringLiteral("  -        - ");
        QTest::newRow("emptied after a record") << QStringLiteral("20-12345678-9") << QString();
    }
    void maskTakesTypingAfterTheProgramSetsItsText() {
        QFETCH(QString, before);
        QFETCH(QString, set);
        form->mask->setEditText(before);
        form->mask->setEditText(set);
        focusAndWait(form->mask);
        QTest::keyClicks(form->mask, "27234567891");
        QCOMPARE(form->mask->editText(), QStringLiteral("27-23456789-1"));
    }

    // A mask with no digit typed in it may be left: there is no message, and the exit fires once.
    void untouchedMaskCanBeLeft() {
        focusAndWait(form->mask);
        QTest::keyClick(form->mask, Qt::Key_Tab);
        QVERIFY(form->plain->hasFocus());
        QCOMPARE(events, QStringList{"maskExit"});
        QVERIFY(modal::log().empty());
    }

    // Four of eleven digits typed: Tab keeps the focus, shows exactly the refusal text once, and
    // fires no exit.
    void partlyTypedMaskRefusesTab() {
        focusAndWait(form->mask);
        QTest::keyClicks(form->mask, "2012");
        QTest::keyClick(form->mask, Qt::Key_Tab);
        QVERIFY(form->mask->hasFocus());
        QCOMPARE(messages(), QStringList{widgets::MaskEdit::refusalText()});
        QCOMPARE(events, QStringList());
        // Filling every digit lets it go, and the exit fires then.
        QTest::keyClicks(form->mask, "3456789");
        QCOMPARE(form->mask->editText(), QStringLiteral("20-12345678-9"));
        QTest::keyClick(form->mask, Qt::Key_Tab);
        QVERIFY(form->plain->hasFocus());
        QCOMPARE(events, QStringList{"maskExit"});
    }

    // A click on a focusable button while the mask is incomplete is refused like Tab: focus stays,
    // and neither the exit nor clicked runs. "20" plus "123456789" makes eleven digits, after
    // which the same click runs the exit first and then the button's action.
    void refusedMaskSwallowsTheClick() {
        focusAndWait(form->mask);
        QTest::keyClicks(form->mask, "20");
        QTest::mouseClick(form->button, Qt::LeftButton);
        QVERIFY(form->mask->hasFocus());
        QVERIFY(events.isEmpty());  // neither the exit nor the button's action
        QCOMPARE(modal::log().size(), size_t(1));
        // The next click, after the refusal, is not swallowed once the field is complete.
        QTest::keyClicks(form->mask, "123456789");
        QTest::mouseClick(form->button, Qt::LeftButton);
        QCOMPARE(events, (QStringList{"maskExit", "clicked"}));
    }

    // Escape brings back the text the field held when it got focus, so the full CUIL returns and
    // Tab leaves with no refusal.
    void escapeDropsTheTyping() {
        form->mask->setEditText(QStringLiteral("20-12345678-9"));
        focusAndWait(form->mask);
        form->mask->selectAll();
        QTest::keyClick(form->mask, Qt::Key_Backspace);
        QTest::keyClicks(form->mask, "27");
        QTest::keyClick(form->mask, Qt::Key_Escape);
        QCOMPARE(form->mask->editText(), QStringLiteral("20-12345678-9"));
        QTest::keyClick(form->mask, Qt::Key_Tab);
        QVERIFY(form->plain->hasFocus());
        QVERIFY(modal::log().empty());
    }

    // Clicking the NoFocus tool button leaves `plain` focused, so its exit does not run. The
    // ClickFocus button takes focus, so plainExit is logged before clicked.
    void exitRunsBeforeTheClickOfAButtonButNotForFlatButtons() {
        focusAndWait(form->plain);
        QTest::mouseClick(form->flat, Qt::LeftButton);
        QCOMPARE(events, QStringList{"flatClicked"});
        QVERIFY(form->plain->hasFocus());
        QTest::mouseClick(form->button, Qt::LeftButton);
        QCOMPARE(events, (QStringList{"flatClicked", "plainExit", "clicked"}));
    }

    // Closing and destroying the form while `plain` has focus must not run its exit callback.
    void exitDoesNotFireWhenTheFormCloses() {
        focusAndWait(form->plain);
        form->close();
        form.reset();
        QVERIFY(events.isEmpty());
    }

    // Of the seven characters in "12a/ -3", the digits 1, 2 and 3 are kept, and a, /, space and -
    // are dropped with one beep each, making 4. Backspace is not a character, so the count does
    // not change.
    void digitsOnlyFilterBeeps() {
        widgets::installDigitsOnly(form->plain);
        focusAndWait(form->plain);
        const int before = widgets::beepCount();
        QTest::keyClicks(form->plain, "12a/ -3");
        QCOMPARE(form->plain->text(), QStringLiteral("123"));
        QCOMPARE(widgets::beepCount() - before, 4);
        QTest::keyClick(form->plain, Qt::Key_Backspace);
        QCOMPARE(form->plain->text(), QStringLiteral("12"));
        QCOMPARE(widgets::beepCount() - before, 4);
        // Texts set by the program are not filtered.
        form->plain->setText(QStringLiteral("502/07"));
        QCOMPARE(form->plain->text(), QStringLiteral("502/07"));
    }

    // Each of the three modified keystrokes types a letter or @, so each is dropped with a beep.
    // The count is 3.
    void digitsOnlyFilterHoldsForCharactersTypedWithModifiers() {
        widgets::installDigitsOnly(form->plain);
        focusAndWait(form->plain);
        QTest::keyClicks(form->plain, "12");
        const int before = widgets::beepCount();
        // Alt and AltGr (Ctrl+Alt) still type characters: they are filtered like any other.
        QTest::keyClick(form->plain, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(form->plain, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(form->plain, Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(form->plain->text(), QStringLiteral("12"));
        QCOMPARE(widgets::beepCount() - before, 3);
        // A dead key or compose sequence comes through the input method.
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8("\u00e13"));
        QApplication::sendEvent(form->plain, &composed);
        QCOMPARE(form->plain->text(), QStringLiteral("123"));
        QCOMPARE(widgets::beepCount() - before, 4);
        QTest::keyClick(form->plain, Qt::Key_Backspace);
        // Shortcuts are not characters: Ctrl+A selects, nothing beeps.
        QTest::keyClick(form->plain, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form->plain->selectedText(), QStringLiteral("12"));
        QCOMPARE(widgets::beepCount() - before, 4);
    }

    // Of the twenty digits typed, only the first twelve are kept, as the whole part can hold
    // twelve at most. Alt+A is refused like any letter.
    void numberBoxRefusesWhatNoAmountCanHold() {
        form->number->setDisplayFormat(QStringLiteral("##,##0.00"));
        form->number->setValue(db::Decimal::parse("3.5"));
        focusAndWait(form->number);
        form->number->selectAll();
        QTest::keyClicks(form->number, "12345678901234567890");  // twelve whole digits at most
        QCOMPARE(form->number->text(), QStringLiteral("123456789012"));
        QCOMPARE(form->number->value(), db::Decimal::parse("123456789012.0"));
        QTest::keyClick(form->number, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(form->number->text(), QStringLiteral("123456789012"));
        // What is typed over a selection replaces it: a separator or a minus starts afresh.
        const struct {
            const char* typed;
            const char* text;
            double value;
        } cases[] = {{",25", ",25", 0.25}, {"-2.5", "-2,5", -2.5}, {"1,2,3", "1,23", 1.23}, {"4-", "4", 4}};
        for (const auto& c : cases) {
            form->number->selectAll();
            QTest::keyClicks(form->number, c.typed);
            QCOMPARE(form->number->text(), QString::fromLatin1(c.text));
            QCOMPARE(form->number->value(), db::Decimal::fromDouble(c.value));
        }
        // Pasted texts that are not such a number leave the value as it was.
        for (const char* pasted : {"1e300", "inf", "nan", "abc", "99999999999999999", "1.5e3"}) {
            form->number->setValue(db::Decimal::parse("3.5"));
            form->number->selectAll();
            QApplication::clipboard()->setText(QString::fromLatin1(pasted));
            form->number->paste();
            QCOMPARE(form->number->value(), db::Decimal::parse("3.5"));
        }
        QTest::keyClick(form->number, Qt::Key_Tab);
        // On leaving, the value is shown with the display format and the locale's comma: 3.5
        // becomes "3,50".
        QCOMPARE(form->number->text(), QStringLiteral("3,50"));
    }

    // Letters are upper-cased as they are typed, and the max length of 3 drops the z in "cabz",
    // leaving "CAB".
    void upperCaseAsTyped() {
        widgets::makeUpperCase(form->plain);
        form->plain->setMaxLength(3);
        focusAndWait(form->plain);
        QTest::keyClicks(form->plain, "cabz");
        QCOMPARE(form->plain->text(), QStringLiteral("CAB"));
    }

    // db::dayZero is treated as "no date": it shows the blank mask, reads back unchanged, and is
    // what clear() leaves. Eight digits typed as day, month and year give 1 Feb 2023.
    void dateBoxDayZeroIsEmpty() {
        form->date->setDate(db::dayZero());
        QVERIFY(form->date->isEmptyDate());
        QCOMPARE(form->date->displayText(), QStringLiteral("  /  /    "));
        QCOMPARE(form->date->date(), db::dayZero());
        form->date->setDate(QDate(2024, 3, 15));
        QCOMPARE(form->date->displayText(), QStringLiteral("15/03/2024"));
        form->date->clear();
        QCOMPARE(form->date->date(), db::dayZero());
        focusAndWait(form->date);
        QTest::keyClicks(form->date, "01022023");
        QCOMPARE(form->date->date(), QDate(2023, 2, 1));
    }

    // Day 31 of month 02 with no year typed cannot be accepted: Tab is refused with the date box's
    // own message.
    void dateBoxRefusesAnImpossibleDate() {
        focusAndWait(form->date);
        QTest::keyClicks(form->date, "3102");
        QTest::keyClick(form->date, Qt::Key_Tab);
        QVERIFY(form->date->hasFocus());
        QCOMPARE(messages(), QStringList{widgets::DateBox::refusalText()});
    }

    // Unfocused, the value is shown grouped with two decimals. Focused, it is shown bare as
    // "1234,5" for editing. The typed "x" is dropped, and on Tab the display is rounded to "2,12"
    // while value() keeps all five decimals.
    void numberBoxFormatsWhenNotEdited() {
        form->number->setDisplayFormat(QStringLiteral("##,##0.00"));
        form->number->setValue(db::Decimal::parse("1234.5"));
        QCOMPARE(form->number->text(), QStringLiteral("1.234,50"));
        focusAndWait(form->number);
        QCOMPARE(form->number->text(), QStringLiteral("1234,5"));
        form->number->selectAll();
        QTest::keyClicks(form->number, "2.12345x");  // "." is taken as the decimal separator
        QCOMPARE(form->number->value(), db::Decimal::parse("2.12345"));
        QTest::keyClick(form->number, Qt::Key_Tab);
        QCOMPARE(form->number->text(), QStringLiteral("2,12"));
        QCOMPARE(form->number->value(), db::Decimal::parse("2.12345"));
    }

    // Only F2 and Alt+Down, with or without the keypad flag, open the search. Added modifiers,
    // neighbouring keys and Enter do not.
    void searchOpensOnDoubleClickF2AndAltDownOnly_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+Down keypad") << int(Qt::Key_Down) << int(Qt::AltModifier | Qt::KeypadModifier) << true;
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+Alt+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier | Qt::AltModifier) << false;
        QTest::newRow("Shift+F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier) << false;
        QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    }
    // A window action bound to the same keys must not fire when the field opens the search itself.
    // A double click opens it in every row, so the count rises by exactly one: to 2 when the key
    // opened it, and to 1 when it did not.
    void searchOpensOnDoubleClickF2AndAltDownOnly() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        int abiertas = 0;
        widgets::alPedirBusqueda(form->plain, [&] { ++abiertas; });
        // A shortcut of the window on the same keys does not take them from the field.
        auto* atajo = new QAction(form.get());
        atajo->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::ALT | Qt::Key_Down)});
        form->addAction(atajo);
        int atajos = 0;
        connect(atajo, &QAction::triggered, this, [&] { ++atajos; });
        focusAndWait(form->plain);
        QTest::keyClick(form->plain, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(abiertas, opens ? 1 : 0);
        if (opens) QCOMPARE(atajos, 0);
        QTest::mouseDClick(form->plain, Qt::LeftButton);
        QCOMPARE(abiertas, opens ? 2 : 1);
        // Other keys still reach the field.
        QTest::keyClicks(form->plain, "ab");
        QCOMPARE(form->plain->text(), QStringLiteral("ab"));
    }

    // The same hint text serves both screen readers and the tooltip.
    void searchFieldTellsHowToOpenIt() {
        widgets::alPedirBusqueda(form->plain, [] {});
        QCOMPARE(form->plain->accessibleDescription(), QStringLiteral("Doble clic, F2 o Alt+Abajo: buscar"));
        QCOMPARE(form->plain->toolTip(), form->plain->accessibleDescription());
    }

    // setInitialText selects nothing and only shows the text as a placeholder. An index of -1
    // clears the text and the placeholder. An index past the two items leaves the selection at -1.
    void listByPosition() {
        widgets::ListCombo list({QStringLiteral("Activo"), QStringLiteral("Jubilado")});
        QCOMPARE(list.itemIndex(), -1);
        list.setInitialText(QStringLiteral("Activo"));
        QCOMPARE(list.itemIndex(), -1);
        QCOMPARE(list.placeholderText(), QStringLiteral("Activo"));
        list.setItemIndex(1);
        QCOMPARE(list.currentText(), QStringLiteral("Jubilado"));
        list.setItemIndex(-1);
        QCOMPARE(list.itemIndex(), -1);
        QCOMPARE(list.currentText(), QString());
        QVERIFY(list.placeholderText().isEmpty());
        list.setItemIndex(7);
        QCOMPARE(list.itemIndex(), -1);
    }
};

// Creates the application and runs each private slot, with init and cleanup around every test; the
// moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
