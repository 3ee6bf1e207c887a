/*
 * Exercises the program's message boxes and dialogs through Qt Test: boxes shown without waiting,
 * the blocking MsgBox call with its TFormaDialogo form, and the modal seam that can answer and log
 * each request in place of a user. Each test either lets a real widget appear and acts on it with
 * simulated clicks and keys, or installs a responder with modal::setResponder. When MsgBox blocks,
 * the action is queued on a zero-delay timer so that it fires inside the box's own event loop.
 * cleanup clears the responder and the log after every test, so no answer or record carries into
 * the next test.
 */
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "core/CustomMsgBox.h"
#include "modal/abrir.h"
#include "modal/modal.h"

class MsgBoxTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        modal::clearResponder();
        modal::clearLog();
    }

    // Boxes nobody waits for: the call returns with the box on screen, modal to the whole
    // program; its answer reaches the function given, once, and the box is freed after. With a
    // responder they are answered before the call returns. Both roads log as the waited boxes.
    void boxesNobodyWaitsForReturnAtOnce() {
        modal::clearLog();
        modal::aviso(nullptr, "Texto del aviso", "Titulo");
        // aviso returns with its box still shown, so the active modal widget is that box; the
        // QPointer turns null once the box is freed after the click.
        QPointer<QMessageBox> caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(caja && caja->isVisible());
        QCOMPARE(caja->windowModality(), Qt::ApplicationModal);
        QCOMPARE(caja->text(), QString("Texto del aviso"));
        QCOMPARE(caja->windowTitle(), QString("Titulo"));
        QCOMPARE(caja->buttons().size(), 1);
        QCOMPARE(caja->buttons().at(0)->text(), QString("Aceptar"));
        QTest::mouseClick(caja->buttons().at(0), Qt::LeftButton);
        // QTRY_VERIFY keeps the event loop spinning until the deferred deletion has run.
        QTRY_VERIFY(caja.isNull());

        std::vector<int> respuestas;
        QPointer<QDialog> dialogo = new QDialog;
        dialogo->setWindowTitle("Dialogo");
        // abrir shows the dialog and returns at once; the lambda collects each answer in order.
        modal::abrir(dialogo, [&](int r) { respuestas.push_back(r); });
        QVERIFY(dialogo->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), dialogo.data());
        QVERIFY(respuestas.empty());
        dialogo->accept();
        // The answer arrives synchronously, before accept returns, while freeing the dialog waits
        // for the event loop.
        QCOMPARE(respuestas, std::vector<int>{QDialog::Accepted});
        QTRY_VERIFY(dialogo.isNull());

        // One freed with its parent before it closes answers nothing.
        auto* padre = new QWidget;
        modal::abrir(new QDialog(padre), [&](int r) { respuestas.push_back(r); });
        delete padre;
        // Still only the Accepted from the first dialog: deleting the parent freed its child
        // dialog without the function being called.
        QCOMPARE(respuestas.size(), size_t(1));

        // Dialog requests get 0 and everything else gets 1; 0 is QDialog::Rejected, so the next
        // dialog is answered Rejected and freed before abrir returns.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Dialog ? 0 : 1; });
        dialogo = new QDialog;
        modal::abrir(dialogo, [&](int r) { respuestas.push_back(r); });
        QCOMPARE(respuestas, (std::vector<int>{QDialog::Accepted, QDialog::Rejected}));
        QVERIFY(dialogo.isNull());
        modal::avisoDeError(nullptr, "Fallo");
        // The responder also answers the error notice, so no box stays on screen.
        QVERIFY(!QApplication::activeModalWidget());

        const std::vector<modal::Request>& log = modal::log();
        // Five requests: the aviso, the three dialogs (counting the one freed with its parent) and
        // the error notice.
        QCOMPARE(log.size(), size_t(5));
        const modal::Kind tipos[] = {modal::Kind::Message, modal::Kind::Dialog, modal::Kind::Dialog,
                                     modal::Kind::Dialog, modal::Kind::Message};
        for (size_t i = 0; i < log.size(); ++i) QCOMPARE(log[i].kind, tipos[i]);
        QCOMPARE(log[0].caption, QString("Titulo"));
        QCOMPARE(log[0].text, QString("Texto del aviso"));
        QCOMPARE(log[1].caption, QString("Dialogo"));
        // avisoDeError is given no caption, so the log holds the application's caption.
        QCOMPARE(log[4].caption, modal::applicationCaption());
        QCOMPARE(log[4].text, QString("Fallo"));
    }

    void enterAtOnceAnswersTheDefaultButton() {
        struct Case {
            QStringList buttons;
            int def;
        };
        // The default is given by position, and Enter must return that index, for example 2 for
        // "Tres" rather than the first button.
        const Case cases[] = {{{"Si", "No"}, 1}, {{"Si", "No"}, 0}, {{"Uno", "Dos", "Tres"}, 2}};
        for (const Case& c : cases) {
            // MsgBox blocks in its own loop, so the key press is queued to run once the box is the
            // active modal widget.
            QTimer::singleShot(0, [] {
                QWidget* w = QApplication::activeModalWidget();
                QVERIFY(w);
                QTest::keyClick(w, Qt::Key_Return);
            });
            QCOMPARE(MsgBox("Periodo Enviado.", "Desea enviarlo nuevamente?", mtConfirmation, c.buttons, c.def), c.def);
        }
    }

    void clickingAButtonAnswersItsPosition() {
        QTimer::singleShot(0, [] {
            // The cast shows that the box MsgBox opens is a TFormaDialogo.
            auto* d = qobject_cast<TFormaDialogo*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QTest::mouseClick(d->buttons().at(0), Qt::LeftButton);
        });
        // Clicking the first button returns 0 even though the default is 1: the answer is the
        // clicked button's position.
        QCOMPARE(MsgBox("c", "t", mtInformation, {"Si", "No"}, 1), 0);
    }

    void escapeAndCloseBoxAreRefused() {
        TFormaDialogo d("c", "t", mtWarning, {"Si", "No"}, 1);
        d.show();
        // Escape, Alt+F4 and close() each leave the form on screen; only a button ends it, and its
        // result is that button's index, 1 here.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QTest::keyClick(&d, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(d.isVisible());
        d.close();
        QVERIFY(d.isVisible());
        QTest::mouseClick(d.buttons().at(1), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), 1);
    }

    void buttonsShareOneWidthAndAreCentred() {
        // Width is at least 75: a 20-pixel caption gives 75, while a 100-pixel caption gives 100
        // plus 16 of padding, 116. Two 75-wide buttons with one 8-pixel gap make a strip of 158.
        QCOMPARE(TFormaDialogo::commonButtonWidth(20), 75);
        QCOMPARE(TFormaDialogo::commonButtonWidth(100), 116);
        QCOMPARE(TFormaDialogo::stripWidth(2, 75), 158);

        const QString longCaption = "Un titulo de boton realmente muy largo";
        TFormaDialogo d("c", "t", mtInformation, {"Si", longCaption, "No"}, 0);
        const int w = d.buttons().at(0)->width();
        QVERIFY(w > 75);
        // The widest caption sets the width of every button: its text advance plus 16.
        QCOMPARE(w, QFontMetrics(d.font()).horizontalAdvance(longCaption) + 16);
        for (QPushButton* b : d.buttons()) QCOMPARE(b->width(), w);
        QCOMPARE(d.buttons().at(1)->x() - d.buttons().at(0)->x(), w + 8);
        const int strip = TFormaDialogo::stripWidth(3, w);
        // The strip is centred, with its left edge at half the form width minus half the strip.
        QCOMPARE(d.buttons().at(0)->x(), d.width() / 2 - strip / 2);
        // A 32x32 icon sits at the 11-pixel margin, and the label starts 16 past its right edge,
        // at 59.
        QCOMPARE(d.icon()->geometry(), QRect(11, 11, 32, 32));
        QCOMPARE(d.label()->x(), 11 + 32 + 16);
        QVERIFY(d.width() >= strip + 20);
    }

    void heightAndWidthFollowTheContent() {
        struct Case {
            QString text;
            QStringList buttons;
        };
        const Case cases[] = {
            {"Una linea", {"Si", "No"}},
            {"Primera linea\nSegunda linea\nTercera linea\nCuarta linea", {"Si"}},
            {"Un texto bastante mas ancho que la fila de botones de este dialogo", {"Si", "No"}},
        };
        for (const Case& c : cases) {
            TFormaDialogo d("c", c.text, mtInformation, c.buttons, 0);
            const QRect icon = d.icon()->geometry(), label = d.label()->geometry();
            const int bottom = std::max(icon.y() + icon.height(), label.y() + label.height());
            // Button height is the font's line height plus 8, never below 25.
            const int h = std::max(QFontMetrics(d.font()).height() + 8, 25);
            const int strip = TFormaDialogo::stripWidth(int(c.buttons.size()), d.buttonWidth());
            QCOMPARE(label.topLeft(), QPoint(59, 16));
            // Width is the larger of the label's right edge plus 16 and the strip plus 20, so long
            // text such as the third case widens the form beyond its buttons.
            QCOMPARE(d.width(), std::max(label.x() + label.width() + 16, strip + 20));
            // Height is the lower of the icon and label bottoms, a 16-pixel gap, the button row,
            // then a 12-pixel bottom margin.
            QCOMPARE(d.height(), bottom + 16 + h + 12);
            for (QPushButton* b : d.buttons()) QCOMPARE(b->y(), bottom + 16);
        }
    }

    void iconsByType() {
        TFormaDialogo question("c", "Una linea", mtConfirmation, {"Si"}, 0);
        QVERIFY(!question.icon()->pixmap().isNull());
        TFormaDialogo custom("c", "Una linea", mtCustom, {"Si"}, 0);
        // mtCustom shows no pixmap, while a confirmation does.
        QVERIFY(custom.icon()->pixmap().isNull());
    }

    void noButtonsIsAnError() {
        try {
            MsgBox("c", "t", mtInformation, {}, 0);
            QFAIL("expected an error");
        } catch (const std::exception& e) {
            // An empty button list makes MsgBox throw; both sides are read as UTF-8 because of the
            // accented "ó".
            QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8("MsgBox: Debe haber al menos un botón."));
        }
    }

    void theSeamAnswersAndRecords() {
        // The responder returns the position of "Si", 0, over the default of 1; the log still
        // records the caption and the default.
        modal::setResponder([](const modal::Request& r) { return r.buttons.indexOf("Si"); });
        QCOMPARE(MsgBox("Cap", "Texto", mtInformation, {"Si", "No"}, 1), 0);
        QCOMPARE(modal::log().size(), size_t(1));
        QCOMPARE(modal::log().back().caption, QString("Cap"));
        QCOMPARE(modal::log().back().defaultButton, 1);
    }
};

QTEST_MAIN(MsgBoxTest)
#include "msgbox_test.moc"
