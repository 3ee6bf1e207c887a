/*
 * Keeps the installation's company list as an INI array: reads and rewrites it, reduces each CUIT
 * to its digits, tells server database names from local files, and finds a company by CUIT or by
 * database path.
 */
#include "core/empresas.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "reglas/cuil.h"
#include "core/settings.h"

namespace empresas {

namespace {
const char kGrupo[] = "empresas";

// Keeps only digits, so "20-12345678-9" becomes "20123456789"; input with no digits gives an empty
// string.
QString limpia(const QString& cuit) {
    QString out;
    for (QChar c : cuit)
        if (c.isDigit()) out += c;
    return out;
}

// Server names are compared as typed, only trimmed; a local file is made absolute and cleaned, so
// a relative path and its absolute form match.
QString mismaRuta(const QString& base) {
    return esRutaDeServidor(base) ? base.trimmed() : QDir::cleanPath(QFileInfo(base).absoluteFilePath());
}
}  // namespace

bool Empresa::enServidor() const { return esRutaDeServidor(base); }

bool esRutaDeServidor(const QString& base) {
    const QString b = base.trimmed();
    if (b.startsWith(QLatin1String("inet://")) || b.startsWith(QLatin1String("xnet://"))) return true;
    // Traces: "host:/db" has its colon at 4, so it is a server name; "c:\db" has it at 1 followed
    // by a backslash, so it is a file; "host:" has nothing after the colon, so it is not a server
    // name.
    const int dosPuntos = b.indexOf(QLatin1Char(':'));
    // "c:\..." or "c:/..." is a Windows file; a bare path has no host.
    if (dosPuntos <= 0 || b.startsWith(QLatin1Char('/'))) return false;
    if (dosPuntos == 1 && b.size() > 2 && (b[2] == QLatin1Char('\\') || b[2] == QLatin1Char('/'))) return false;
    return dosPuntos + 1 < b.size();
}

std::vector<Empresa> leer(const QString& archivoIni) {
    std::vector<Empresa> out;
    if (!QFileInfo(archivoIni).isFile()) return out;
    QSettings ini(archivoIni, QSettings::IniFormat);
    const int n = ini.beginReadArray(QLatin1String(kGrupo));
    for (int i = 0; i < n; ++i) {
        ini.setArrayIndex(i);
        Empresa e;
        e.base = ini.value("base").toString().trimmed();
        e.cuit = limpia(ini.value("cuit").toString());
        e.nombre = ini.value("nombre").toString();
        e.usuario = ini.value("user").toString();
        e.clave = ini.value("password").toString();
        // Entries without a base are skipped, so positions in the result can differ from the
        // file's indices.
        if (!e.base.isEmpty()) out.push_back(e);
    }
    ini.endArray();
    return out;
}

bool guardar(const QString& archivoIni, const std::vector<Empresa>& lista) {
    return Settings::editarArchivo(archivoIni, [&lista](QSettings& ini) {
        // The whole group is cleared first, so a shorter list leaves no stale entries behind.
        ini.remove(QLatin1String(kGrupo));
        ini.beginWriteArray(QLatin1String(kGrupo), int(lista.size()));
        for (int i = 0; i < int(lista.size()); ++i) {
            const Empresa& e = lista[size_t(i)];
            ini.setArrayIndex(i);
            ini.setValue("base", e.base);
            ini.setValue("cuit", e.cuit);
            ini.setValue("nombre", e.nombre);
            // Credentials are written only for server companies; a local entry loses any it had.
            if (e.enServidor()) {
                ini.setValue("user", e.usuario);
                ini.setValue("password", e.clave);
            }
        }
        ini.endArray();
    });
}

std::vector<Empresa> conLaPrimera(std::vector<Empresa> lista, const QString& baseLocal) {
    // Nothing is added when the base is already listed under any spelling of its path; the added
    // entry has no CUIT or name yet.
    if (baseLocal.isEmpty() || buscarPorBase(lista, baseLocal) >= 0) return lista;
    Empresa primera;
    primera.base = QDir::cleanPath(QFileInfo(baseLocal).absoluteFilePath());
    lista.insert(lista.begin(), primera);
    return lista;
}

int buscarPorCuit(const std::vector<Empresa>& lista, const QString& cuit) {
    const QString buscado = limpia(cuit);
    if (buscado.isEmpty()) return -1;
    for (size_t i = 0; i < lista.size(); ++i)
        if (lista[i].cuit == buscado) return int(i);
    return -1;
}

int buscarPorBase(const std::vector<Empresa>& lista, const QString& base) {
    const QString buscada = mismaRuta(base);
    for (size_t i = 0; i < lista.size(); ++i)
        if (mismaRuta(lista[i].base) == buscada) return int(i);
    return -1;
}

QString baseNueva(const QString& dataDir, const QString& cuit) {
    // With an empty CUIT, cleanPath collapses the double slash, giving
    // <dataDir>/empresas/norvalia.fdb.
    return QDir::cleanPath(dataDir + QStringLiteral("/empresas/") + limpia(cuit) + QStringLiteral("/norvalia.fdb"));
}

QString titulo(const QString& nombre, const QString& cuit) {
    return QStringLiteral("Retenciones NORVALIA - %1 (%2)").arg(nombre.trimmed(), cuil::toShown(limpia(cuit)));
}

}  // namespace empresas
