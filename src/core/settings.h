#pragma once
#include <QString>
#include <functional>

#include "core/paths.h"

class QSettings;

// Values the program reads from "norvalia.ini" (beside itself in a portable copy, in the
// user's configuration folder otherwise); every one has a default, so a fresh installation
// works without the file.
struct Settings {
    QString programDir;     // folder of the program's executable
    QString sharedDir;      // templates, help, database scripts
    QString settingsFile;   // the norvalia.ini read, and written on a user's first start
    QString localDatabase;  // <data folder>/norvalia.fdb
    QString firebirdRoot;   // root folder of the embedded engine's configuration

    QString unionDatabase;  // "host:/path" of the union's server; default: the demo file
    QString unionUser;
    QString unionPassword;
    // Seconds to wait for the union's server: to connect, and for the answer to each request
    // of a sending; a link that stays silent longer ends the sending.
    int unionConnectTimeout = 15;
    int unionRequestTimeout = 60;
    bool unionCompression = true;  // [union] compresion=0 turns the link's compression off

    // A company on the office's server ([oficina]): seconds to wait for each answer of the
    // server, how often the workstation that has the company open says so, and how long it
    // may stay silent before another workstation offers to take the company over.
    int oficinaRequestTimeout = 30;
    int oficinaRenovar = 30;
    int oficinaSinSenales = 120;

    QString supportPhone;
    QString supportEmail;

    QString backupFolder;          // c:\bkp_norvalia on Windows, ~/bkp_norvalia elsewhere
    QString backupUser;            // SYSDBA
    QString backupPassword;        // the administrator's password, given to gbak by environment
    bool backupAutomatico = true;  // [backup] automatico: a dated backup when the program ends after a change

    QString exportFolder;  // where the export files are written; default beside the program
                           // (portable) or the documents folder's "NORVALIA"
    QString exportKey;     // 16-character scrambling key of the export file
    QString slipEmail;     // address the deposit slip PDF is e-mailed to; empty: none

    // The key the union's reader expects unless the settings name another.
    static QString defaultExportKey();

    // Where the export file and the slip's PDF really go: exportFolder, or the program's
    // folder when the settings leave it empty.
    QString effectiveExportFolder() const { return exportFolder.isEmpty() ? programDir : exportFolder; }

    // Everything beside the program (a portable copy).
    static Settings defaults(const QString& programDir);
    static Settings defaults(const Ubicaciones& ubicaciones);
    // Defaults overridden by programDir/norvalia.ini ([union], [support], [backup], [export], [boleta]).
    static Settings load(const QString& programDir);
    // Defaults overridden by ubicaciones.settingsFile.
    static Settings load(const Ubicaciones& ubicaciones);

    // Writes every value into `file`, readable and writable by its owner only (it holds
    // passwords); a password or key that is still the built-in one is left out (and removed
    // from the file), so the program's default keeps applying. False when the file cannot be written.
    bool save(const QString& file) const;

    // A settings file that holds a password or a key and that other users may read or write
    // is closed to them (the owner's bits stay). Gives the warning to show, naming the file,
    // when that cannot be done (another owner, a file system that refuses it); empty otherwise.
    static QString protegerArchivo(const QString& file);

    // Changes some keys of `file` through the same owner-only write as save(), keeping the rest.
    static bool editarArchivo(const QString& file, const std::function<void(QSettings&)>& cambiar);

    static Settings& current();
    static void setCurrent(const Settings& s);
};
