#include "plataforma/carpeta_motor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {
namespace {

bool lstatDe(const QString& path, struct stat& st) { return ::lstat(QFile::encodeName(path).constData(), &st) == 0; }

// Running as root, the engine hands its lock files to the "firebird" user of the server package.
bool duenoAceptado(uid_t dueno, bool archivoDeBloqueo) {
    if (dueno == ::geteuid() || dueno == 0) return true;
    if (!archivoDeBloqueo || ::geteuid() != 0) return false;
    const passwd* fb = ::getpwnam("firebird");
    return fb && fb->pw_uid == dueno;
}

QString usuario() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

CarpetaInsegura falla(const QString& ruta, const QString& causa, const QString& arreglo) {
    return CarpetaInsegura{QDir::toNativeSeparators(ruta), causa, arreglo};
}

// One folder or file. `escrituraAjenaPermitida`: the engine's own lock files are 0660.
CarpetaInsegura revisar(const QString& ruta, bool carpeta, bool archivoDeBloqueo = false) {
    struct stat st {};
    if (!lstatDe(ruta, st)) return {};
    const QString comillas = QLatin1Char('"') + ruta + QLatin1Char('"');
    if (S_ISLNK(st.st_mode))
        return falla(ruta, QStringLiteral("es un enlace a otro lugar"), QStringLiteral("rm %1").arg(comillas));
    if (carpeta != S_ISDIR(st.st_mode) || (!carpeta && !S_ISREG(st.st_mode)))
        return falla(ruta, carpeta ? QStringLiteral("no es una carpeta") : QStringLiteral("no es un archivo comun"),
                     QStringLiteral("rm -r %1").arg(comillas));
    if (!duenoAceptado(st.st_uid, archivoDeBloqueo))
        return falla(ruta, QStringLiteral("pertenece a otro usuario"),
                     carpeta ? QStringLiteral("chown -R %1 %2").arg(usuario(), comillas)
                             : QStringLiteral("rm %1").arg(comillas));
    if (!archivoDeBloqueo && (st.st_mode & (S_IWGRP | S_IWOTH)))
        return falla(ruta, QStringLiteral("otros usuarios pueden escribir alli"),
                     QStringLiteral("chmod go-w %1").arg(comillas));
    return {};
}

// The folders above: another user who may rename an entry of one of them could put a folder
// of his in the place of ours. A sticky folder (/tmp) lets only the owner rename.
CarpetaInsegura revisarSuperiores(const QString& ruta) {
    QString existente = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    while (!QFileInfo::exists(existente) && existente != QLatin1String("/")) existente = QFileInfo(existente).path();
    QString actual = QFileInfo(existente).canonicalFilePath();
    if (actual.isEmpty()) return {};
    for (;;) {
        const QString padre = QFileInfo(actual).path();
        if (padre == actual) break;
        actual = padre;
        struct stat st {};
        if (!lstatDe(actual, st)) continue;
        const QString comillas = QLatin1Char('"') + actual + QLatin1Char('"');
        if (!duenoAceptado(st.st_uid, false))
            return falla(actual, QStringLiteral("pertenece a otro usuario"),
                         QStringLiteral("chown %1 %2").arg(usuario(), comillas));
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return falla(actual, QStringLiteral("otros usuarios pueden escribir alli"),
                         QStringLiteral("chmod go-w %1").arg(comillas));
    }
    return {};
}

// Every entry below `carpeta`, folders in turn; each one of this user or root, written by
// nobody else, no link. `archivos` gathers the plain files, whose configurations are read next.
CarpetaInsegura revisarArbol(const QString& carpeta, int profundidad, QStringList& archivos) {
    const QFileInfoList entradas =
        QDir(carpeta).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : entradas) {
        const bool esCarpeta = f.isDir() && !f.isSymLink();
        if (profundidad == 0 && esCarpeta && f.fileName() == QLatin1String("lock")) continue;  // its own rule
        CarpetaInsegura c = revisar(f.filePath(), esCarpeta);
        if (!c.vacio()) return c;
        if (!esCarpeta) {
            archivos << f.filePath();
        } else if (profundidad >= 16) {
            return falla(f.filePath(), QStringLiteral("tiene demasiadas carpetas anidadas"),
                         QStringLiteral("rm -r \"%1\"").arg(f.filePath()));
        } else if (!(c = revisarArbol(f.filePath(), profundidad + 1, archivos)).vacio()) {
            return c;
        }
    }
    return {};
}

// `ruta` (absolute, clean) with the part of it that exists resolved, links included; empty
// when nothing of it can be resolved.
QString resuelta(const QString& ruta) {
    QString existente = ruta, resto;
    while (!QFileInfo::exists(existente) && existente != QLatin1String("/")) {
        resto = QFileInfo(existente).fileName() + (resto.isEmpty() ? QString() : QLatin1Char('/') + resto);
        existente = QFileInfo(existente).path();
    }
    QString real = QFileInfo(existente).canonicalFilePath();
    if (real.isEmpty() || resto.isEmpty()) return real;
    return QDir::cleanPath(real + QLatin1Char('/') + resto);
}

// Whether `ruta` lies inside `raiz` (a real path). The tree below `raiz` has no links, so the
// part of `ruta` that does not exist yet cannot leave it.
bool dentroDe(const QString& ruta, const QString& raiz) {
    const QString real = resuelta(ruta);
    return !real.isEmpty() && (real == raiz || real.startsWith(raiz + QLatin1Char('/')));
}

// A value of a configuration with its macros replaced as the engine does: $(root) and
// $(dir_conf) are the engine folder (its FIREBIRD), $(this) the folder of the file. The other
// folders the engine knows ($(install), $(dir_plugins), $(dir_intl), ...) are the system's,
// fixed when Firebird was built, so never inside; an unknown macro makes the engine refuse
// the file. Empty when the value leads out of the folder.
QString sustituir(QString valor, const QString& raiz, const QString& archivoConf) {
    for (qsizetype desde = valor.indexOf(QLatin1String("$(")); desde >= 0;
         desde = valor.indexOf(QLatin1String("$("), desde)) {
        const qsizetype hasta = valor.indexOf(QLatin1Char(')'), desde);
        if (hasta < 0) return QString();
        const QString macro = valor.mid(desde + 2, hasta - desde - 2);
        QString reemplazo;
        if (macro == QLatin1String("root") || macro.compare(QLatin1String("dir_conf"), Qt::CaseInsensitive) == 0)
            reemplazo = raiz;
        else if (macro == QLatin1String("this"))
            reemplazo = QFileInfo(archivoConf).path();
        else
            return QString();
        valor.replace(desde, hasta + 1 - desde, reemplazo);
        desde += reemplazo.size();
    }
    return valor;
}

// Where the engine looks for a module named `valor` (after its macros): a name with a folder
// is opened as written (relative to the current folder), a bare name through the system's
// library search. Empty when that is not inside `raiz`.
QString rutaDeModulo(const QString& valor, const QString& raiz) {
    if (valor.isEmpty() || !valor.contains(QLatin1Char('/'))) return QString();
    const QString ruta = QDir::cleanPath(QDir::current().absoluteFilePath(valor));
    return dentroDe(ruta, raiz) ? ruta : QString();
}

// The lines of a configuration file as the engine splits them: comments dropped, the text
// before a "{" or "}" of a section taken as a line of its own, "{{" and "}}" literal braces.
QStringList lineasDe(const QString& archivo) {
    QFile f(archivo);
    QStringList lineas;
    if (!f.open(QIODevice::ReadOnly)) return lineas;
    for (const QString& cruda : QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'))) {
        QString linea;
        bool comillas = false;
        for (qsizetype i = 0; i < cruda.size(); ++i) {
            const QChar ch = cruda[i];
            if (ch == QLatin1Char('"')) comillas = !comillas;
            if (ch == QLatin1Char('#') && !comillas) break;
            if ((ch == QLatin1Char('{') || ch == QLatin1Char('}')) && !comillas) {
                if (i + 1 < cruda.size() && cruda[i + 1] == ch) {
                    linea += ch;
                    ++i;
                    continue;
                }
                lineas << linea.trimmed();
                linea.clear();
                continue;
            }
            linea += ch;
        }
        lineas << linea.trimmed();
    }
    lineas.removeAll(QString());
    return lineas;
}

// Every module a configuration names (plugins: Module; character sets: filename; UDR: path)
// and every file it includes must lie inside the engine folder: one outside, or reached by a
// link that leads out, would load code, or settings that name code, that the check never saw.
CarpetaInsegura revisarConfiguraciones(const QString& raiz, const QStringList& archivos) {
    QStringList pendientes;
    for (const QString& a : archivos)
        if (a.endsWith(QLatin1String(".conf"))) pendientes << a;
    QStringList leidos;
    while (!pendientes.isEmpty()) {
        const QString conf = pendientes.takeFirst();
        if (leidos.contains(conf)) continue;
        leidos << conf;
        const auto fuera = [&](const QString& valor) {
            return falla(conf, QStringLiteral("nombra algo fuera de la carpeta del motor (%1)").arg(valor),
                         QStringLiteral("rm \"%1\"").arg(conf));
        };
        for (const QString& linea : lineasDe(conf)) {
            static const QRegularExpression kInclude(QStringLiteral("^include[ \\t]+(.*)$"),
                                                     QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch inc = kInclude.match(linea);
            if (inc.hasMatch()) {
                const QString valor = inc.captured(1).trimmed();
                QString ruta = sustituir(valor, raiz, conf);
                if (ruta.isEmpty()) return fuera(valor);
                // A relative include is relative to the file that names it; it may hold * and ?.
                ruta = QDir::cleanPath(QDir(QFileInfo(conf).path()).absoluteFilePath(ruta));
                QString fijo = ruta.left(ruta.indexOf(QRegularExpression(QStringLiteral("[*?]"))));
                if (fijo.size() < ruta.size()) fijo = fijo.left(fijo.lastIndexOf(QLatin1Char('/')));
                if (!dentroDe(fijo, raiz)) return fuera(valor);
                // The files it reaches, by their real names (those of `archivos`).
                ruta = resuelta(fijo) + ruta.mid(fijo.size());
                const QRegularExpression patron(QRegularExpression::wildcardToRegularExpression(ruta));
                for (const QString& a : archivos)
                    if (patron.match(a).hasMatch()) pendientes << a;
                continue;
            }
            const qsizetype igual = linea.indexOf(QLatin1Char('='));
            if (igual < 0) continue;
            const QString clave = linea.left(igual).trimmed().toLower();
            if (clave != QLatin1String("module") && clave != QLatin1String("filename") &&
                clave != QLatin1String("path"))
                continue;
            QString valor = linea.mid(igual + 1).trimmed();
            if (valor.size() >= 2 && valor.startsWith(QLatin1Char('"')) && valor.endsWith(QLatin1Char('"')))
                valor = valor.mid(1, valor.size() - 2);
            if (rutaDeModulo(sustituir(valor, raiz, conf), raiz).isEmpty()) return fuera(valor);
        }
    }
    return {};
}

}  // namespace

CarpetaInsegura revisarCarpetaMotor(const QString& rootFolder) {
    const QString raiz = QDir::cleanPath(QFileInfo(rootFolder).absoluteFilePath());
    CarpetaInsegura c = revisarSuperiores(raiz);
    if (!c.vacio()) return c;
    const QString real = QFileInfo(raiz).exists() ? QFileInfo(raiz).canonicalFilePath() : raiz;
    if (!(c = revisar(real, true)).vacio()) return c;
    // The whole folder: its configuration files, the intl and plugin modules, lib/ (the
    // engine looks for libib_util there first), the message and ICU files, whatever else.
    QStringList archivos;
    if (!(c = revisarArbol(real, 0, archivos)).vacio()) return c;
    if (!(c = revisarConfiguraciones(real, archivos)).vacio()) return c;
    const QDir r(real);
    const QString bloqueos = r.filePath(QStringLiteral("lock"));
    if (!(c = revisar(bloqueos, true)).vacio()) return c;
    for (const QFileInfo& f :
         QDir(bloqueos).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!(c = revisar(f.filePath(), false, true)).vacio()) return c;
    return {};
}

QString mensajeCarpetaInsegura(const CarpetaInsegura& c) {
    return QStringLiteral(
               "El programa no usa la carpeta del motor de la Base de Datos:\n%1\n"
               "porque %2: otro usuario de esta computadora podria poner alli codigo que el "
               "programa ejecutaria, o hacerle escribir sobre sus archivos.\n\n"
               "Para corregirlo, ejecute (como el dueno de la carpeta o como administrador):\n%3\n"
               "y vuelva a abrir el programa.")
        .arg(c.ruta, c.causa, c.arreglo);
}

}  // namespace db
