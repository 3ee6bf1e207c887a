// An error that no handler catches reaches the user with its own text, and the program goes on.
#include <QPushButton>
#include <QtTest>

#include "core/error_report.h"
#include "data/dberror.h"
#include "modal/modal.h"

// Exceptions thrown from a slot connected to a click must come out as logged messages, and the
// clicks that follow must still run.
class ErrorReportTest : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorsAreShownAndTheProgramGoesOn() {
        // Every box is answered with 0 so that nothing waits on screen. Each box is still logged.
        modal::setResponder([](const modal::Request&) { return 0; });
        QPushButton button("x");
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            // The first click throws a database error and the second a standard exception. The
            // third throws nothing, so three clicks give two messages.
            if (clicks == 1) throw db::DbError("violation of PRIMARY or UNIQUE KEY constraint \"PK\"");
            if (clicks == 2) throw std::runtime_error("otro error");
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 3);
        QCOMPARE(modal::log().size(), size_t(2));
        QCOMPARE(modal::log()[0].text, QString("violation of PRIMARY or UNIQUE KEY constraint \"PK\""));
        QCOMPARE(modal::log()[1].text, QString("otro error"));
        modal::clearResponder();
    }

    // A common cause, told by the error's code, gets a Spanish sentence over the server's text.
    void commonCausesAreNamedInSpanishAboveTheOriginalText() {
        modal::setResponder([](const modal::Request&) { return 0; });
        // The first test's two entries would otherwise still be in the log.
        modal::clearLog();
        QPushButton button("x");
        QObject::connect(&button, &QPushButton::clicked, [] {
            // The codes choose the Spanish sentence. The server's own text is kept after a
            // newline.
            throw db::DbError("Error reading data from the connection.", {335544721, 335544726});
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(modal::log().size(), size_t(1));
        const QString text = modal::log()[0].text;
        QVERIFY2(text.startsWith("Se perdio la conexion con el servidor"), qPrintable(text));
        QVERIFY2(text.endsWith("\nError reading data from the connection."), qPrintable(text));
        modal::clearResponder();
    }
};

// A hand-written main runs the tests under NorvaliaApplication, whose handling of exceptions that
// escape slots is what these tests exercise.
int main(int argc, char** argv) {
    NorvaliaApplication app(argc, argv);
    ErrorReportTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "error_report_test.moc"
