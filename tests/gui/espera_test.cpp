// Work waited for off the windows' thread: the windows' timers go on while it runs, what it
// returns or raises comes back as it was, its questions are asked on the windows' thread (a
// responder's and a real box alike), and work on a file opened in process stays in place.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "core/CustomMsgBox.h"
#include "core/espera.h"
#include "data/database.h"
#include "data/dberror.h"
#include "modal/modal.h"

namespace {

// A database named as the program names it; never opened: only where it is matters here.
struct Base {
    explicit Base(const QString& nombre) { base.setDatabaseName(nombre); }
    db::Database base;
};

const QString kServidor = QStringLiteral("localhost/3050:/srv/empresa.fdb");

}  // namespace

class EsperaTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        modal::clearResponder();
        modal::clearLog();
    }

    // The work waits until the windows' thread has run a timer five times: it can only end
    // because that thread runs its loop meanwhile. The program counts as busy throughout, so
    // that nothing closes the window under it.
    void timersFireWhileTheWorkRuns() {
        std::mutex m;
        std::condition_variable cambio;
        int ticks = 0;
        bool ocupadoEnCadaTick = true;
        QTimer reloj;
        reloj.setInterval(10);
        connect(&reloj, &QTimer::timeout, [&] {
            ocupadoEnCadaTick = ocupadoEnCadaTick && modal::ocupado();
            {
                std::lock_guard<std::mutex> lock(m);
                ++ticks;
            }
            cambio.notify_all();
        });
        reloj.start();
        QThread* hilo = nullptr;
        bool alcanzo = false;
        Base b(kServidor);
        espera::sobre(b.base, [&] {
            hilo = QThread::currentThread();
            std::unique_lock<std::mutex> lock(m);
            alcanzo = cambio.wait_for(lock, std::chrono::seconds(30), [&] { return ticks >= 5; });
        });
        reloj.stop();
        QVERIFY(alcanzo);
        QVERIFY(hilo != QThread::currentThread());
        QVERIFY(ocupadoEnCadaTick);
        QVERIFY(!modal::ocupado());
    }

    // A result and each kind of failure come back to the caller as the work gave them.
    void resultAndErrorsComeBack() {
        Base b(kServidor);
        QCOMPARE(espera::sobre(b.base, [] { return QStringLiteral("hecho"); }), QStringLiteral("hecho"));
        try {
            espera::sobre(b.base, [] { throw db::DbError(QStringLiteral("sin respuesta"), {db::kRequestTimeout, 7}); });
            QFAIL("no error came back");
        } catch (const db::DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("sin respuesta"));
            QCOMPARE(e.codes(), (std::vector<long>{db::kRequestTimeout, 7}));
        }
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 espera::sobre(b.base, []() -> int { throw std::out_of_range("importe"); }));
    }

    // A question from the work goes through the modal seam on the windows' thread, and its
    // answer reaches the work; the log holds it as any other.
    void questionsAreAskedOnTheWindowsThread() {
        QThread* preguntado = nullptr;
        modal::setResponder([&](const modal::Request& r) {
            preguntado = QThread::currentThread();
            return r.kind == modal::Kind::Choice ? 1 : 0;
        });
        Base b(kServidor);
        QThread* trabajo = nullptr;
        const int respuesta = espera::sobre(b.base, [&] {
            trabajo = QThread::currentThread();
            modal::message(nullptr, QStringLiteral("Aviso del trabajo"));
            return MsgBox(QStringLiteral("Pregunta"), QStringLiteral("\u00BFSeguir?"), mtConfirmation,
                          {QStringLiteral("Si"), QStringLiteral("No")}, 1);
        });
        QCOMPARE(respuesta, 1);
        QVERIFY(trabajo != QThread::currentThread());
        QCOMPARE(preguntado, QThread::currentThread());
        QCOMPARE(modal::log().size(), size_t(2));
        QCOMPARE(modal::log()[0].text, QStringLiteral("Aviso del trabajo"));
        QCOMPARE(modal::log()[1].text, QStringLiteral("\u00BFSeguir?"));
    }

    // Without a responder the real box is made and shown on the windows' thread and answered
    // there by a click.
    void aRealBoxFromTheWorkIsAnsweredOnScreen() {
        QPointer<QWidget> caja;
        QTimer buscar;
        buscar.setInterval(20);
        connect(&buscar, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || caja) return;
            caja = w;
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("No")) b->click();
        });
        buscar.start();
        Base b(kServidor);
        const int respuesta = espera::sobre(b.base, [] {
            return MsgBox(QStringLiteral("Pregunta"), QStringLiteral("\u00BFSeguir?"), mtConfirmation,
                          {QStringLiteral("Si"), QStringLiteral("No")}, 0);
        });
        buscar.stop();
        QCOMPARE(respuesta, 1);
    }

    // Only a connection through a server goes off the windows' thread.
    void whereTheWorkRuns_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("aparte");
        QTest::newRow("file opened in process") << QStringLiteral("/datos/norvalia.fdb") << false;
        QTest::newRow("host and path") << QStringLiteral("oficina:/srv/empresa.fdb") << true;
        QTest::newRow("host, port and path") << kServidor << true;
        QTest::newRow("inet url") << QStringLiteral("inet://127.0.0.1:3050//srv/empresa.fdb") << true;
    }
    void whereTheWorkRuns() {
        QFETCH(QString, nombre);
        QFETCH(bool, aparte);
        Base b(nombre);
        QThread* hilo = nullptr;
        espera::sobre(b.base, [&] { hilo = QThread::currentThread(); });
        QCOMPARE(hilo != QThread::currentThread(), aparte);
    }
};

QTEST_MAIN(EsperaTest)
#include "espera_test.moc"
