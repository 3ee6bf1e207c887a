#pragma once
#include <QString>

// Values the program reads from "norvalia.ini" beside itself; every one has a default,
// so a fresh installation works without the file.
struct Settings {
    QString programDir;          // folder of the program: database, templates, help
    QString localDatabase;       // programDir/norvalia.fdb
    QString firebirdRoot;        // root folder of the embedded engine's configuration

    QString unionDatabase;       // "host:/path" of the union's server; default: the demo file
    QString unionUser;
    QString unionPassword;

    QString supportPhone;
    QString supportEmail;

    QString backupFolder;        // c:\bkp_norvalia on Windows, ~/bkp_norvalia elsewhere
    QString backupUser;          // SYSDBA
    QString backupPassword;      // the administrator's password, given to gbak by environment

    QString exportFolder;        // where the export files are written; default programDir
    QString exportKey;           // 16-character scrambling key of the export file
    QString slipEmail;           // address the deposit slip PDF is e-mailed to; empty: none

    // The key the union's reader expects unless the settings name another.
    static QString defaultExportKey();

    static Settings defaults(const QString& programDir);
    // Defaults overridden by programDir/norvalia.ini ([union], [support], [backup], [export], [boleta]).
    static Settings load(const QString& programDir);

    static Settings& current();
    static void setCurrent(const Settings& s);
};
