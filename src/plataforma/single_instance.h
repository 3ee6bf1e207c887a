#pragma once
#include <QString>

// One program per local database, and so one embedded engine per database file.
//
// Two locks, both dropped by the system when the process ends in any way (a kill included), so
// a lock left behind never blocks the next start:
// - a lock file beside the database ("<database>.lock", flock), named after the database's real
//   path: it exists before the database does, on a first start that creates it. Its folder may
//   be shared with other users (a portable copy), so a link, a hard link, a file of another
//   user or anything but a plain file at that name is refused, never opened for writing;
// - an open-file-description lock (F_OFD_SETLK) on the database file itself, once it exists: it
//   belongs to the file, not to a name, so a hard link in another program folder (whose engine
//   would use its own lock folder) meets it too. The engine's own flock on the same file is a
//   different kind of lock and does not see it.
class BloqueoBase {
public:
    // Inseguro: at the lock file's name there is something the program must not write into
    // (a link, a file of another user, not a plain file): another user could have put it there.
    enum class Estado { Tomado, EnUso, SinArchivo, Inseguro };

    // Tries to take both locks of `databaseFile` (the second only when the file exists).
    explicit BloqueoBase(const QString& databaseFile);
    ~BloqueoBase();
    BloqueoBase(const BloqueoBase&) = delete;
    BloqueoBase& operator=(const BloqueoBase&) = delete;

    Estado estado() const { return estado_; }
    QString archivo() const { return archivo_; }

    // Takes the lock on the database file once a first start has created it; true when held.
    bool tomarArchivoDeLaBase();

    // The message shown when the lock could not be taken; empty when it was.
    QString mensaje() const;

    // "<database>.lock" beside the database's real file: a link or a relative name of the
    // same database gives the same lock.
    static QString archivoDe(const QString& databaseFile);

private:
    QString base_;
    QString archivo_;
    QString inseguro_;  // what is wrong with the lock file when Inseguro
    int fd_ = -1;
    int fdBase_ = -1;
    Estado estado_ = Estado::SinArchivo;
};

// Network file systems by statfs's f_type: the name to show ("NFS", "SMB/CIFS", "FUSE", ...),
// or nullptr for a local one. Their locks do not reach the other computers' engines.
const char* sistemaDeRed(unsigned long fType);
// The network file system that holds `databaseFile` (or its folder, before it exists), or
// empty when it is local or cannot be told.
QString sistemaDeRedDe(const QString& databaseFile);
// Why an embedded engine may not open `databaseFile` on a network folder; empty when it may.
QString motivoBaseEnRed(const QString& databaseFile);
