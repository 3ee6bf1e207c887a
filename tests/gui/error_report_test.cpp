// An error that no handler catches reaches the user with its own text, and the program goes on.
#include <QPushButton>
#include <QtTest>

#include "core/error_report.h"
#include "data/dberror.h"
#include "modal/modal.h"

class ErrorReportTest : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorsAreShownAndTheProgramGoesOn() {
        modal::setResponder([](const modal::Request&) { return 0; });
        QPushButton button("x");
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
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
};

int main(int argc, char** argv) {
    NorvaliaApplication app(argc, argv);
    ErrorReportTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "error_report_test.moc"
