#include "core/settings.h"

#include <QDir>
#include <QSettings>

namespace {
Settings& instance() { static Settings s = Settings::defaults(QDir::currentPath()); return s; }
}

QString Settings::defaultExportKey() { return QStringLiteral("Norvalia\u00D1Cuotas7"); }

Settings Settings::defaults(const QString& programDir) {
    Settings s;
    s.programDir = QDir(programDir).absolutePath();
    s.localDatabase = s.programDir + "/norvalia.fdb";
    s.firebirdRoot = s.programDir + "/firebird";
    // The demo union database created by the run command beside the program (embedded).
    s.unionDatabase = s.programDir + "/union_demo.fdb";
    s.unionUser = "SYSDBA";  // the demo file is embedded: the engine takes the user name alone
    s.unionPassword = "";
    s.supportPhone = "(011) 4300-5566";
    s.supportEmail = "soporte@norvalia.org.ar";
#ifdef Q_OS_WIN
    s.backupFolder = "c:\\bkp_norvalia";
#else
    s.backupFolder = QDir::homePath() + "/bkp_norvalia";
#endif
    s.backupUser = "SYSDBA";
    s.backupPassword = "pinecrest";
    s.exportFolder = s.programDir;
    s.exportKey = defaultExportKey();
    return s;
}

Settings Settings::load(const QString& programDir) {
    Settings s = defaults(programDir);
    QSettings ini(s.programDir + "/norvalia.ini", QSettings::IniFormat);
    auto read = [&ini](const char* key, QString& target) { target = ini.value(key, target).toString(); };
    read("union/database", s.unionDatabase);
    read("union/user", s.unionUser);
    read("union/password", s.unionPassword);
    read("support/phone", s.supportPhone);
    read("support/email", s.supportEmail);
    read("backup/folder", s.backupFolder);
    read("backup/user", s.backupUser);
    read("backup/password", s.backupPassword);
    read("export/folder", s.exportFolder);
    read("export/key", s.exportKey);
    read("boleta/email", s.slipEmail);
    return s;
}

Settings& Settings::current() { return instance(); }
void Settings::setCurrent(const Settings& s) { instance() = s; }
