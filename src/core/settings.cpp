#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/archivo_privado.h"

namespace {
Settings& instance() {
    static Settings s = Settings::defaults(QDir::currentPath());
    return s;
}

struct Clave {
    const char* name;
    QString Settings::*field;
    bool secreto = false;  // a password or a key
};
const Clave kClaves[] = {
    {"union/database", &Settings::unionDatabase},
    {"union/user", &Settings::unionUser},
    {"union/password", &Settings::unionPassword, true},
    {"support/phone", &Settings::supportPhone},
    {"support/email", &Settings::supportEmail},
    {"backup/folder", &Settings::backupFolder},
    {"backup/user", &Settings::backupUser},
    {"backup/password", &Settings::backupPassword, true},
    {"export/folder", &Settings::exportFolder},
    {"export/key", &Settings::exportKey, true},
    {"boleta/email", &Settings::slipEmail},
};

// QSettings edits a copy of the file in a folder only this user can enter, keeping the keys it
// does not set; the result then replaces the file through the safe write (owner-only, never
// through a link planted at its name).
bool escribirIni(const QString& file, const std::function<void(QSettings&)>& cambiar) {
    const QString carpeta = privado::carpetaTemporal(QFileInfo(file).absolutePath(), QStringLiteral(".norvalia-ini-"));
    if (carpeta.isEmpty()) return false;
    const QString copia = QDir(carpeta).filePath(QFileInfo(file).fileName());
    bool ok = !QFileInfo(file).isFile() || QFileInfo(file).isSymLink() || QFile::copy(file, copia);
    QByteArray contenido;
    if (ok) {
        QSettings ini(copia, QSettings::IniFormat);
        cambiar(ini);
        ini.sync();
        ok = ini.status() == QSettings::NoError;
    }
    if (ok) {
        QFile leido(copia);
        ok = leido.open(QIODevice::ReadOnly);
        contenido = leido.readAll();
    }
    privado::quitarCarpeta(carpeta);
    if (!ok) return false;
    try {
        privado::escribirArchivo(file, contenido);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
// Takes every permission of the group and the others from the file, through a descriptor
// opened without following a link: the target of a link planted at the name keeps its mode.
// Only a plain file of this user is changed.
bool cerrarALosDemas(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

QString Settings::defaultExportKey() { return QStringLiteral("Norvalia\u00D1Cuotas7"); }

Settings Settings::defaults(const QString& programDir) { return defaults(ubicacionesJuntoAlPrograma(programDir)); }

Settings Settings::defaults(const Ubicaciones& u) {
    Settings s;
    s.programDir = u.programDir;
    s.sharedDir = u.sharedDir;
    s.settingsFile = u.settingsFile;
    s.localDatabase = u.localDatabase();
    s.firebirdRoot = u.firebirdRoot;
    // The demo union database beside the local one (embedded), created by the run command
    // or, for an installed program, on the user's first start.
    s.unionDatabase = u.demoUnionDatabase();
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
    s.exportFolder = u.exportFolder;
    s.exportKey = defaultExportKey();
    return s;
}

Settings Settings::load(const QString& programDir) { return load(ubicacionesJuntoAlPrograma(programDir)); }

Settings Settings::load(const Ubicaciones& u) {
    Settings s = defaults(u);
    QSettings ini(s.settingsFile, QSettings::IniFormat);
    for (const Clave& k : kClaves) s.*k.field = ini.value(k.name, s.*k.field).toString();
    s.unionConnectTimeout = ini.value("union/connect_timeout", s.unionConnectTimeout).toInt();
    s.unionRequestTimeout = ini.value("union/request_timeout", s.unionRequestTimeout).toInt();
    s.unionCompression = ini.value("union/compresion", s.unionCompression ? 1 : 0).toInt() != 0;
    s.backupAutomatico = ini.value("backup/automatico", s.backupAutomatico).toBool();
    s.oficinaRequestTimeout = ini.value("oficina/request_timeout", s.oficinaRequestTimeout).toInt();
    s.oficinaRenovar = ini.value("oficina/renovar", s.oficinaRenovar).toInt();
    s.oficinaSinSenales = ini.value("oficina/sin_senales", s.oficinaSinSenales).toInt();
    return s;
}

bool Settings::save(const QString& file) const {
    // A folder made for it is the owner's alone too: the file holds passwords.
    if (!privado::crearCarpeta(QFileInfo(file).absolutePath())) return false;
    // A built-in secret stays in the program: the file names only the ones the office set.
    const Settings porOmision = defaults(programDir);
    return escribirIni(file, [this, &porOmision](QSettings& ini) {
        for (const Clave& k : kClaves) {
            if (k.secreto && this->*k.field == porOmision.*k.field)
                ini.remove(k.name);
            else
                ini.setValue(k.name, this->*k.field);
        }
        ini.setValue("union/connect_timeout", unionConnectTimeout);
        ini.setValue("union/request_timeout", unionRequestTimeout);
        ini.setValue("union/compresion", unionCompression ? 1 : 0);
        ini.setValue("backup/automatico", backupAutomatico ? 1 : 0);
    });
}

QString Settings::protegerArchivo(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile()) return QString();
    const auto abiertos = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permisos = QFile::permissions(file);
    if (!(permisos & abiertos)) return QString();
    bool conClaves = false;
    {
        const QSettings ini(file, QSettings::IniFormat);
        for (const Clave& k : kClaves)
            if (k.secreto && !ini.value(k.name).toString().isEmpty()) conClaves = true;
        // The office's server companies carry their own passwords ([empresas] n\password).
        for (const QString& k : ini.allKeys())
            if (k.startsWith(QLatin1String("empresas/")) && k.endsWith(QLatin1String("/password")) &&
                !ini.value(k).toString().isEmpty())
                conClaves = true;
    }
    if (!conClaves) return QString();
    if (cerrarALosDemas(file)) return QString();
    const QString nombre = QDir::toNativeSeparators(info.absoluteFilePath());
    return QStringLiteral(
               "El archivo de configuracion guarda claves y otros usuarios de esta computadora "
               "pueden leerlo:\n%1\n\nEl programa no pudo cerrarlo a los demas. Pida a quien "
               "administra la computadora que lo deje solo para usted (chmod 600 \"%1\").")
        .arg(nombre);
}

bool Settings::editarArchivo(const QString& file, const std::function<void(QSettings&)>& cambiar) {
    if (!privado::crearCarpeta(QFileInfo(file).absolutePath())) return false;
    return escribirIni(file, cambiar);
}

Settings& Settings::current() { return instance(); }
void Settings::setCurrent(const Settings& s) { instance() = s; }
