/*
 * Removes what interrupted backups and restores leave behind, and swaps database files. Each
 * temporary file and private folder carries in its name the pid of the process that wrote it;
 * pidDeResto and pidDeCarpetaTemporal read that pid with anchored patterns. limpiarRestos acts on
 * each path that privado::dejadosPorMuertos returns for a wide glob, one of those pid readers and
 * `vivo`. Folders are swept before plain files, and the stepped-aside old database comes last, so
 * it can take the database file's place when that file is missing.
 */
#include "backup/restos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

#include "backup/backup_automatico.h"
#include "backup/gbak.h"

namespace backup {

namespace {

// Goes through UTF-16 so that names outside the local 8-bit encoding reach std::filesystem intact.
std::filesystem::path fsPath(const QString& file) { return std::filesystem::path(file.toStdU16String()); }

}  // namespace

bool reemplazarArchivo(const QString& desde, const QString& hacia) {
    // The error_code overload reports a failed rename as false instead of throwing; an existing
    // target is replaced in one step.
    std::error_code ec;
    std::filesystem::rename(fsPath(desde), fsPath(hacia), ec);
    return !ec;
}

namespace {

// The pid captured by `forma`'s first group in `name`, nothing when it does not match.
std::optional<qint64> pidCapturado(const QRegularExpression& forma, const QString& name) {
    const QRegularExpressionMatch m = forma.match(name);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    // The whole capture must parse as a qint64, so a run of digits too long to fit gives nothing
    // rather than a wrong pid.
    const qint64 pid = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
}

}  // namespace

std::optional<qint64> pidDeResto(const QString& fileName, const QString& base, const QString& tag,
                                 const QString& suffix) {
    // With base "datos", tag "restaurada" and suffix ".fdb", both "datos.restaurada-4321.fdb" and
    // "datos.restaurada-4321-2.fdb" give 4321; escaping keeps the dots literal, and the anchors
    // refuse any longer name.
    return pidCapturado(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(base + QLatin1Char('.') + tag) +
                           QStringLiteral("-(\\d+)(?:-\\d+)?") + QRegularExpression::escape(suffix) + QLatin1Char('$')),
        fileName);
}

std::optional<qint64> pidDeCarpetaTemporal(const QString& folderName, const QString& base, const QString& tag) {
    // The pid must be followed by exactly six letters or digits: "datos.nuevo-4321-a1B2c3" gives
    // 4321, while any other tail gives nothing.
    return pidCapturado(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(base + QLatin1Char('.') + tag) +
                           QStringLiteral("-(\\d+)-[A-Za-z0-9]{6}$")),
        folderName);
}

QStringList limpiarRestos(const QString& databaseFile, const QString& backupFolder,
                          const std::function<bool(qint64)>& vivo) {
    QStringList quitados;
    const QFileInfo db(databaseFile);
    const QString base = db.completeBaseName();
    // The suffix carries its own dot, so for a database file without an extension only names that
    // end right after the pid match.
    const QString dbSuffix = db.suffix().isEmpty() ? QString() : QLatin1Char('.') + db.suffix();
    const QString fbkSuffix = QStringLiteral(".fbk");
    // Backup leftovers in the backup folder are named after kBackupFileName without its extension.
    const QString fbkBase = QFileInfo(QLatin1String(kBackupFileName)).completeBaseName();

    auto barrer = [&](const QString& folder, const QString& b, const QString& tag, const QString& suffix,
                      const std::function<void(const QString&)>& accion) {
        // The glob is wide on purpose; pidDe narrows it to names of the exact shape, and only
        // those are handed to `accion`.
        const QString patron = b + QLatin1Char('.') + tag + QStringLiteral("-*");
        const auto pidDe = [&](const QString& name) { return pidDeResto(name, b, tag, suffix); };
        for (const QString& path : privado::dejadosPorMuertos(folder, patron, pidDe, vivo)) accion(path);
    };
    auto borrar = [&](const QString& path) {
        // Only files that were really removed are reported.
        if (QFile::remove(path)) quitados << path;
    };
    // The private folders the tool writes into, with whatever they hold.
    auto barrerCarpetas = [&](const QString& folder, const QString& b, const QString& tag) {
        const auto pidDe = [&](const QString& name) { return pidDeCarpetaTemporal(name, b, tag); };
        for (const QString& path : privado::dejadosPorMuertos(folder, b + QLatin1Char('.') + tag + QStringLiteral("-*"),
                                                              pidDe, vivo, QDir::Dirs | QDir::NoSymLinks)) {
            privado::quitarCarpeta(path);
            // The folder is reported only when it is really gone afterwards.
            if (!QFileInfo::exists(path)) quitados << path;
        }
    };
    // Leftovers of the manual backups, in the backup folder itself.
    barrerCarpetas(backupFolder, fbkBase, QStringLiteral("nuevo"));
    // Those of the automatic backups, each named after the dated file it was to become.
    const QString carpetaAutomaticos = QDir(backupFolder).filePath(QLatin1String(automaticos::kCarpeta));
    QStringList basesAutomaticas;
    for (const QString& name :
         QDir(carpetaAutomaticos).entryList({QStringLiteral("norvalia-*.nuevo-*")}, QDir::Dirs | QDir::NoSymLinks))
        basesAutomaticas << name.left(name.indexOf(QStringLiteral(".nuevo-")));
    basesAutomaticas.removeDuplicates();
    for (const QString& b : basesAutomaticas) barrerCarpetas(carpetaAutomaticos, b, QStringLiteral("nuevo"));
    // Folders go before plain files.
    barrerCarpetas(db.absolutePath(), base, QStringLiteral("restaurada"));
    barrer(backupFolder, fbkBase, QStringLiteral("nuevo"), fbkSuffix, borrar);
    barrer(db.absolutePath(), base, QStringLiteral("restaurada"), dbSuffix, borrar);
    // The old database stepped aside during a swap: when the swap did not finish it is the
    // only copy and takes its place again; otherwise it is a copy no one needs.
    barrer(db.absolutePath(), base, QStringLiteral("anterior"), dbSuffix, [&](const QString& path) {
        // The database file must be missing, so an existing database is never overwritten; when
        // the move works, the stepped-aside file is gone and is not reported.
        if (!QFileInfo::exists(databaseFile) && reemplazarArchivo(path, databaseFile)) return;
        borrar(path);
    });
    return quitados;
}

}  // namespace backup
