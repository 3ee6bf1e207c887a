#pragma once
#include <QString>
#include <memory>

// One program per local database: a lock file beside the database, held open (flock) for as
// long as the program runs. The system drops the lock when the process ends in any way, a
// kill included, so a lock left behind never blocks the next start.
class BloqueoBase {
public:
    enum class Estado { Tomado, EnUso, SinArchivo };

    // Tries to take the lock of `databaseFile` (the file "<database>.lock" beside it).
    explicit BloqueoBase(const QString& databaseFile);
    ~BloqueoBase();
    BloqueoBase(const BloqueoBase&) = delete;
    BloqueoBase& operator=(const BloqueoBase&) = delete;

    Estado estado() const { return estado_; }
    QString archivo() const { return archivo_; }

    // The message shown when the lock could not be taken; empty when it was.
    QString mensaje() const;

    // "<database>.lock" beside the database's real file: a link or a relative name of the
    // same database gives the same lock.
    static QString archivoDe(const QString& databaseFile);

private:
    QString archivo_;
    int fd_ = -1;
    Estado estado_ = Estado::SinArchivo;
};

// Start-up: takes the lock of the local database, or shows why not (also on the error output)
// and gives nothing; with the lock held, removes what an interrupted backup or restore left,
// and the provisional files of sendings killed outright in the export folder.
std::unique_ptr<BloqueoBase> tomarBaseLocal(const QString& databaseFile, const QString& backupFolder,
                                            const QString& exportFolder);

// What SIGTERM / SIGINT do: "Salir" on the main window, or ending the message loop before it exists.
void salirPorSenal();
