// Windows destroyed from outside, on a real X server (an Xvfb of the test's own, xcb): another
// X client destroys the window (XDestroyWindow, what xdotool windowclose does). A dialog's
// modal loop ends as if cancelled instead of running on with nothing on screen; the program
// whose main window is destroyed ends like "Salir".
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <functional>
#include <sys/prctl.h>

#include "core/CustomMsgBox.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "modal/ventana_nativa.h"
#include "support/testdb.h"

namespace {

const char kTitulo[] = "Menu General  - Retenciones NORVALIA Cooperativas / Empresas";

// An Xvfb on a display no other X server holds (its lock file tells), for this test alone.
class ServidorX {
public:
    bool iniciar() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return false;
        for (int n = 150 + int(QCoreApplication::applicationPid() % 300), fin = n + 50; n < fin; ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n))) continue;
            display_ = QString(":%1").arg(n);
            // Ends with the test even when the test is killed.
            proceso_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
            // -noreset: the server would otherwise reset, refusing connections, each time its
            // last client leaves.
            proceso_.start("Xvfb", {display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
            if (!proceso_.waitForStarted()) return false;
            // Ready when a client can connect; gone when another server took the number first.
            while (proceso_.state() == QProcess::Running) {
                if (Display* d = XOpenDisplay(display_.toLatin1().constData())) {
                    XCloseDisplay(d);
                    return true;
                }
                proceso_.waitForFinished(50);
            }
        }
        return false;
    }
    ~ServidorX() {
        if (proceso_.state() == QProcess::NotRunning) return;
        proceso_.terminate();
        proceso_.waitForFinished(-1);
    }
    QString display() const { return display_; }

private:
    QProcess proceso_;
    QString display_;
};

ServidorX& servidor() {
    static ServidorX s;
    return s;
}

// What another program does: destroys the window through its own connection.
void destruirDesdeOtroCliente(unsigned long id) {
    Display* d = XOpenDisplay(servidor().display().toLatin1().constData());
    XDestroyWindow(d, Window(id));
    XSync(d, False);
    XCloseDisplay(d);
}

// The top-level windows whose name starts with `titulo` (no window manager: children of the root).
QList<unsigned long> ventanasLlamadas(const QString& titulo) {
    QList<unsigned long> out;
    Display* d = XOpenDisplay(servidor().display().toLatin1().constData());
    if (!d) return out;
    Window raiz, padre, *hijos = nullptr;
    unsigned cantidad = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &raiz, &padre, &hijos, &cantidad)) {
        for (unsigned i = 0; i < cantidad; ++i) {
            XTextProperty nombre{};
            if (XGetWMName(d, hijos[i], &nombre) && nombre.value) {
                if (QString::fromUtf8(reinterpret_cast<const char*>(nombre.value), int(nombre.nitems))
                        .startsWith(titulo))
                    out << hijos[i];
                XFree(nombre.value);
            }
        }
        XFree(hijos);
    }
    XCloseDisplay(d);
    return out;
}

bool tieneAbierto(qint64 pid, const QString& file) {
    const QString target = QFileInfo(file).canonicalFilePath();
    for (const QFileInfo& fd :
         QDir(QString("/proc/%1/fd").arg(pid)).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target) return true;
    return false;
}

}  // namespace

class VentanaDestruidaTest : public QObject {
    Q_OBJECT

    // Runs `abrir` (which shows a modal dialog and returns when its loop ends) while another
    // client destroys the dialog's window once it is up. False when the loop had to be ended
    // by the test's own bound, i.e. the program would have stayed frozen.
    bool terminaAlDestruirla(const std::function<void()>& abrir) {
        QTimer buscar;
        buscar.setInterval(10);
        connect(&buscar, &QTimer::timeout, this, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) return;
            buscar.stop();
            destruirDesdeOtroCliente(w->winId());
        });
        buscar.start();
        bool rescatado = false;
        // A bound, not a measurement: a loop that never ends is ended so that the suite goes on.
        QTimer limite;
        limite.setSingleShot(true);
        connect(&limite, &QTimer::timeout, this, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                rescatado = true;
                d->done(77);
            }
        });
        limite.start(30000);
        abrir();
        return !rescatado;
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs Xvfb (scripts/setup.sh installs it)");
    }

    void init() {
        modal::clearResponder();
        modal::clearLog();
    }

    // Each kind of modal interaction ends as if cancelled: a choice answers no button, so the
    // caller never takes it for "Si".
    void destroyedDialogEndsAsCancelled() {
        QList<QWidget*> otras;
        modal::vigilarVentanasNativas([&](QWidget* w) { otras << w; });

        QVERIFY(terminaAlDestruirla([] { modal::message(nullptr, "Mensaje de prueba"); }));
        bool ok = true;
        QVERIFY(terminaAlDestruirla([&] { ok = modal::okCancel(nullptr, "Borrar", "Borra el legajo?"); }));
        QCOMPARE(ok, false);
        int eleccion = 0;
        QVERIFY(terminaAlDestruirla([&] {
            eleccion = MsgBox("Liquidacion", "Sobreescribe la anterior?", mtInformation, {"Si", "No"}, 1);
        }));
        QCOMPARE(eleccion, -1);
        int resultado = -5;
        QVERIFY(terminaAlDestruirla([&] {
            QDialog dialogo;
            dialogo.setWindowTitle("Buscador");
            resultado = modal::exec(&dialogo);
        }));
        QCOMPARE(resultado, int(QDialog::Rejected));
        QCOMPARE(otras.size(), 0);
        QCOMPARE(modal::log().size(), size_t(4));
    }

    // Any other window is handed over; one the program closes itself is not.
    void otherWindowIsHandedOver() {
        QList<QWidget*> otras;
        modal::vigilarVentanasNativas([&](QWidget* w) { otras << w; });
        auto* propia = new QWidget;
        QWidget ventana;
        propia->show();
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QVERIFY(QTest::qWaitForWindowExposed(propia));
        delete propia;  // its window's end reaches the display first
        destruirDesdeOtroCliente(ventana.winId());
        QTRY_COMPARE(otras.size(), 1);
        QCOMPARE(otras.first(), &ventana);
    }

    // The real program: its main window destroyed, it ends like "Salir" (code 0, the database
    // closed cleanly) instead of running on with no window.
    void programWhoseMainWindowIsDestroyedEndsLikeSalir() {
        testdb::initEmbedded();
        QTemporaryDir tmp(QDir::tempPath() + "/norvalia-ventana-XXXXXX");
        const QString dir = tmp.filePath("programa");
        QVERIFY(QDir().mkpath(dir) && QDir().mkpath(tmp.filePath("home")));
        const QString base = testdb::createLocalDatabase(dir);
        testdb::createUnionDatabase(dir, "union_demo.fdb");
        QVERIFY(QFile::copy(QString(NORVALIA_BINARY_DIR) + "/norvalia", dir + "/norvalia"));

        QProcess programa;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", servidor().display());
        env.insert("HOME", tmp.filePath("home"));
        for (const char* v : {"FIREBIRD", "FIREBIRD_LOCK", "XDG_CACHE_HOME"}) env.remove(v);
        programa.setProcessEnvironment(env);
        programa.setWorkingDirectory(dir);
        programa.start(dir + "/norvalia");
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(programa.processId(), base), 30000);
        QList<unsigned long> principal;
        QTRY_VERIFY_WITH_TIMEOUT(!(principal = ventanasLlamadas(kTitulo)).isEmpty(), 30000);
        QCOMPARE(principal.size(), 1);

        destruirDesdeOtroCliente(principal.first());
        // A bound, not a measurement: without the fix it never ends.
        QVERIFY2(programa.waitForFinished(30000), "still running 30 s after its main window was destroyed");
        QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programa.exitCode(), 0);

        db::Database check;
        check.setDatabaseName(base);
        check.setParams({"user_name=sysdba"});
        check.open();
        {
            db::Transaction tr(check, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            db::Statement sql(check, tr);
            sql.setSql("select mon$shutdown_mode as m from mon$database");
            sql.execute();
            QCOMPARE(sql.field("m").asInteger(), qint64(0));
            tr.setActive(false);
        }
        check.close();
    }
};

// The application runs on the test's own X server when there is one.
int main(int argc, char** argv) {
    if (servidor().iniciar()) {
        qputenv("DISPLAY", servidor().display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    VentanaDestruidaTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "ventana_destruida_test.moc"
