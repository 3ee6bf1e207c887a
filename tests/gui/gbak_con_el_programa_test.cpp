// A backup's or a restore's gbak is a child of the program: killed outright, the program
// takes it along instead of leaving it writing a copy of the personal data nobody waits for.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "backup/gbak.h"
#include "backup/restos.h"
#include "plataforma/archivo_privado.h"

namespace {

// In this mode the test program plays the program: it runs the tool given and waits for it.
constexpr const char* kComoPrograma = "NORVALIA_PRUEBA_GBAK";

int comoPrograma(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    backup::BackupConfig config;
    config.gbak = qEnvironmentVariable(kComoPrograma);
    config.programDir = QDir::tempPath();
    const backup::ToolResult r = backup::runGbak(config, QStringLiteral(" -b  SYSDBA \"a\" \"b\""));
    return r.ok ? 0 : 1;
}

// Gone, or a zombie (dead, only waiting for whoever reaps orphans to collect it).
bool terminado(qint64 pid) {
    if (!privado::procesoVivo(pid)) return true;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    const int fin = s.lastIndexOf(')');  // the state follows the command's name in parentheses
    return fin >= 0 && s.mid(fin + 2, 1) == "Z";
}

}  // namespace

class GbakConElProgramaTest : public QObject {
    Q_OBJECT

private slots:
    void theToolEndsWithAKilledProgram() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // A tool that says who it is, then works on for longer than the test waits.
        const QString pidFile = tmp.filePath("gbak.pid");
        const QString tool = tmp.filePath("gbak");
        QFile f(tool);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\necho $$ > '%1.tmp' && mv '%1.tmp' '%1'\nexec sleep 60\n").arg(pidFile).toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcess programa;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kComoPrograma, tool);
        programa.setProcessEnvironment(env);
        programa.setProgram(QCoreApplication::applicationFilePath());
        programa.start();
        QVERIFY(programa.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 10000);
        QFile p(pidFile);
        QVERIFY(p.open(QIODevice::ReadOnly));
        const qint64 gbak = p.readAll().trimmed().toLongLong();
        QVERIFY(gbak > 0);
        QVERIFY(!terminado(gbak));

        ::kill(pid_t(programa.processId()), SIGKILL);
        QVERIFY(programa.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(terminado(gbak), 5000);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kComoPrograma)) return comoPrograma(argc, argv);
    QCoreApplication app(argc, argv);
    GbakConElProgramaTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "gbak_con_el_programa_test.moc"
