/*
 * Drives a Grid bound to a MemTable with simulated keys and mouse clicks. It checks that the
 * in-cell NumberEdit opens on the first typed key, stores its value when left by Enter, an arrow
 * key or a focus change, and fires the column's exit callback once, for the edited row. A fresh
 * GridWindow is built in init and dropped in cleanup, so each test starts on row 0 with three
 * posted rows and empty exit and post logs. Other tests cover read-only columns, check-box
 * toggling, the editor's input filtering and keeping the grid's current row in step with the
 * table's record number.
 */
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "memtable/grid.h"

using memtable::FieldType;
using memtable::Grid;
using memtable::MemTable;
using memtable::NumberEdit;

// A small window like the worksheet: a grid with a read-only text column, a check box,
// two amounts with in-cell editors, and a button elsewhere to click.
class GridWindow : public QWidget {
public:
    GridWindow() {
        // Field order fixes the indices used with setValue and asCurrency: 0 nombre, 1 monto, 2
        // marca, 3 extra, 4 fijo. The grid shows four of them in another order, so a grid column
        // is not a field index.
        table = new MemTable({{"nombre", FieldType::Text, 20},
                              {"monto", FieldType::Currency, 0, "###,##0.00"},
                              {"marca", FieldType::Boolean},
                              {"extra", FieldType::Currency, 0, "###,##0.00"},
                              {"fijo", FieldType::Boolean}},
                             this);
        // Records each row as it is posted, so tests can tell which row a move committed.
        table->beforePost = [this](int row) { posted.push_back(row); };
        grid = new Grid(this);
        grid->setGeometry(0, 0, 400, 200);
        // The editor lives on the viewport, so its geometry is in the same coordinates as
        // visualRect, which keysLeaveTheEditor compares it against.
        editor = new NumberEdit(grid->viewport());
        editor->setObjectName("DBFloatEdit1");
        editor->setDisplayFormat("#######0.00");
        grid->setTable(table);
        // Each entry gives field, title, width, a read-only flag, alignment, in-cell editor and
        // exit callback. Only monto has an editor, and its exit callback logs the table's record
        // number at the moment of leaving, which shows whether the exit ran on the edited row or
        // the destination.
        grid->setColumns({
            {"nombre", "Nombre", 100, true, Qt::AlignHCenter | Qt::AlignVCenter, nullptr, {}},
            {"marca", "Marca", 36, false, Qt::AlignLeft | Qt::AlignVCenter, nullptr, {}},
            {"monto", "Monto", 80, false, Qt::AlignHCenter | Qt::AlignVCenter, editor,
             [this] { exits.push_back(table->recNo()); }},
            {"fijo", "Fijo", 36, true, Qt::AlignHCenter | Qt::AlignVCenter, nullptr, {}},
        });
        button = new QPushButton("Otro", this);
        button->setGeometry(0, 210, 80, 25);
        // Click focus lets a mouse click take focus away from the open editor, which
        // clickingElsewhereLeavesTheEditor relies on.
        button->setFocusPolicy(Qt::ClickFocus);
        resize(420, 240);
        // Three rows, "fila 0" to "fila 2", with monto 10, 20 and 30, each posted.
        for (int i = 0; i < 3; ++i) {
            const int r = table->append();
            table->setValue(r, 0, QString("fila %1").arg(i));
            table->setValue(r, 1, 10.0 * (i + 1));
            table->post();
        }
        // Returns the cursor to row 0 and forgets the setup's posts, so tests see only their own.
        table->first();
        posted.clear();
    }
    MemTable* table;
    Grid* grid;
    NumberEdit* editor;
    QPushButton* button;
    std::vector<int> exits;
    std::vector<int> posted;
};

class MemtableGridTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GridWindow> w;

    // Types into a cell as a user does: the first key opens the cell's editor.
    void typeInCell(int row, const QString& field, const QString& text) {
        w->grid->setFocus();
        w->grid->setCurrentIndex(w->grid->cell(row, field));
        // The first character goes to the grid, where it opens the editor. toLatin1 means only a
        // plain ASCII first character is sent as intended.
        QTest::keyClick(w->grid, text.at(0).toLatin1());
        QVERIFY(w->grid->activeEditor());
        // Once the editor is open it holds focus, so the remaining characters go to it.
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }

private slots:
    void init() {
        // Fixes the locale so the decimal separator and number formatting do not depend on the
        // machine running the tests.
        QLocale::setDefault(QLocale::c());
        w = std::make_unique<GridWindow>();
        w->show();
        QApplication::setActiveWindow(w.get());
        // Key events reach only an active window's focus widget, so the test waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanup() { w.reset(); }

    void columnsInOrderWithTitlesAndWidths() {
        QHeaderView* h = w->grid->horizontalHeader();
        const QStringList titles{"Nombre", "Marca", "Monto", "Fijo"};
        const QList<int> widths{100, 36, 80, 36};
        int shown = 0;
        // Walks sections in visual order and skips hidden ones, so only the four configured
        // columns are counted against the expected titles and widths.
        for (int visual = 0; visual < h->count(); ++visual) {
            const int logical = h->logicalIndex(visual);
            if (h->isSectionHidden(logical)) continue;
            QCOMPARE(w->table->headerData(logical, Qt::Horizontal).toString(), titles[shown]);
            QCOMPARE(h->sectionSize(logical), widths[shown]);
            ++shown;
        }
        QCOMPARE(shown, 4);  // "extra" is not a column of this grid
        QCOMPARE(w->grid->columnOfField("extra"), -1);
        // Logical section 2 is the marca field, so the table's model reports header data per field
        // index and carries the grid column's left alignment.
        QCOMPARE(w->table->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
    }

    // Enter, Up and Down each leave the editor; leaving fires the exit once, on the edited row.
    void keysLeaveTheEditor_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("rowAfter");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 1;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0;
        QTest::newRow("Down") << int(Qt::Key_Down) << 2;
    }
    void keysLeaveTheEditor() {
        QFETCH(int, key);
        QFETCH(int, rowAfter);
        // Typing "1234,5" stores 1234.5, so the editor takes the comma as the decimal separator.
        typeInCell(1, "monto", "1234,5");
        QCOMPARE(w->grid->activeEditor(), static_cast<QWidget*>(w->editor));
        QVERIFY(w->editor->isVisible());
        // The editor must sit exactly over the cell being edited.
        QCOMPARE(w->editor->geometry(), w->grid->visualRect(w->grid->cell(1, "monto")));
        QTest::keyClick(w->editor, Qt::Key(key));
        QVERIFY(!w->grid->activeEditor());
        QVERIFY(!w->editor->isVisible());
        QCOMPARE(w->exits, std::vector<int>{1});
        QCOMPARE(w->table->asCurrency(1, 1), db::Decimal::parse("1234.5"));
        QCOMPARE(w->table->recNo(), rowAfter);
        QCOMPARE(w->grid->currentIndex().row(), rowAfter);
        // Moving to another row posts the edited one; Enter keeps it in edit until then.
        if (rowAfter != 1)
            QCOMPARE(w->posted, std::vector<int>{1});
        else
            QVERIFY(w->posted.empty());
    }

    void clickingElsewhereLeavesTheEditor() {
        typeInCell(2, "monto", "7");
        QTest::mouseClick(w->button, Qt::LeftButton);
        QVERIFY(!w->grid->activeEditor());
        QCOMPARE(w->exits, std::vector<int>{2});
        QCOMPARE(w->table->asCurrency(2, 1), db::Decimal::parse("7"));
    }

    void clickingAnotherRowLeavesTheEditorOnTheEditedRow() {
        // Row 0 is edited and then a cell on row 2 is clicked. The exit must still report row 0,
        // and only after that do the post of row 0 and the move to row 2 happen.
        typeInCell(0, "monto", "5");
        const QRect target = w->grid->visualRect(w->grid->cell(2, "nombre"));
        QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {}, target.center());
        QCOMPARE(w->exits, std::vector<int>{0});
        QCOMPARE(w->table->asCurrency(0, 1), db::Decimal::parse("5"));
        QCOMPARE(w->table->recNo(), 2);
        QCOMPARE(w->posted, std::vector<int>{0});
    }

    void lettersNeverReachTheCell() {
        // Only digits and the point get through: "1a2b.5x" leaves "12.5".
        typeInCell(0, "monto", "1a2b.5x");
        QCOMPARE(w->editor->text(), QString("12.5"));
        QGuiApplication::clipboard()->setText("abc");
        w->editor->selectAll();
        QTest::keyClick(w->editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->editor->text(), QString("12.5"));  // the paste was refused
        w->editor->setText("12.5");
        // Putting the caret at the end and typing 3 gives "12.53". Typing thirteen nines at the
        // start then lets only ten in, because the two whole digits already there plus ten reach
        // the twelve-digit limit, giving "999999999912.53".
        w->editor->end(false);
        QTest::keyClicks(w->editor, "3");
        w->editor->home(false);
        QTest::keyClicks(w->editor, "9999999999999");  // no more than twelve whole digits
        QCOMPARE(w->editor->text(), QString("999999999912.53"));
        QTest::keyClick(w->editor, Qt::Key_Return);
        QCOMPARE(w->table->asCurrency(0, 1), db::Decimal::parse("999999999912.53"));
    }

    void anAmountNotRetypedKeepsItsDecimals() {
        // Four decimals are stored, but the editor shows two under its "#######0.00" format.
        w->table->setValue(0, 1, 37.0371);
        w->grid->setFocus();
        w->grid->setCurrentIndex(w->grid->cell(0, "monto"));
        QTest::keyClick(w->grid, Qt::Key_F2);
        QCOMPARE(w->editor->text(), QString("37.04"));
        // Enter with no retyping must leave the stored 37.0371 untouched rather than write back
        // the rounded 37.04.
        QTest::keyClick(w->editor, Qt::Key_Return);
        QCOMPARE(w->table->asCurrency(0, 1), db::Decimal::parse("37.0371"));
        QCOMPARE(w->exits, std::vector<int>{0});  // left all the same
    }

    void readOnlyCellsRefuseEditing() {
        w->grid->setFocus();
        w->grid->setCurrentIndex(w->grid->cell(1, "nombre"));
        // A letter on the read-only nombre column opens no editor and leaves field 0 unchanged.
        QTest::keyClick(w->grid, 'x');
        QVERIFY(!w->grid->activeEditor());
        QCOMPARE(w->table->asString(1, 0), QString("fila 1"));

        w->grid->setCurrentIndex(w->grid->cell(1, "fijo"));
        // Space on the read-only fijo check box leaves field 4 false.
        QTest::keyClick(w->grid, Qt::Key_Space);
        QCOMPARE(w->table->asBoolean(1, 4), false);
    }

    void checkBoxToggledByKeyAndMouse() {
        w->grid->setFocus();
        w->grid->setCurrentIndex(w->grid->cell(1, "marca"));
        // Space on an editable check box flips field 2 and puts the table into Edit state without
        // posting.
        QTest::keyClick(w->grid, Qt::Key_Space);
        QCOMPARE(w->table->asBoolean(1, 2), true);
        QCOMPARE(w->table->state(), MemTable::State::Edit);

        // The check box is drawn centred; a click on it toggles it back.
        const QRect cell = w->grid->visualRect(w->grid->cell(1, "marca"));
        QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w->table->asBoolean(1, 2), false);
    }

    void cursorMovesFollowTheGrid() {
        // Moving the table's cursor moves the grid's current row, and setting the grid's current
        // cell moves the table's cursor.
        w->table->setRecNo(2);
        QCOMPARE(w->grid->currentIndex().row(), 2);
        w->grid->setCurrentIndex(w->grid->cell(0, "monto"));
        QCOMPARE(w->table->recNo(), 0);
    }
};

// QTEST_MAIN supplies main. The moc include is needed because a Q_OBJECT class is declared in this
// source file.
QTEST_MAIN(MemtableGridTest)
#include "memtable_grid_test.moc"
