#pragma once
#include <QString>
#include <vector>

// The companies one installation keeps, each in a database of its own: the list lives in the
// settings file ([empresas]), in the order the office added them.
namespace empresas {

struct Empresa {
    QString base;     // a local file, or "host:/path" / "host/port:path" on the office's server
    QString cuit;     // 11 digits; empty until the database has said it
    QString nombre;   // Razon Social, as last read from the database
    QString usuario;  // server companies only
    QString clave;    // server companies only; kept in the owner-only settings file

    bool enServidor() const;
    bool operator==(const Empresa&) const = default;
};

// Whether a database name goes through a server ("host:/path", "host/port:path",
// "inet://...") rather than naming a local file. A drive letter ("c:\...") is a file.
bool esRutaDeServidor(const QString& base);

// The list in `archivoIni` (empty when the file has none).
std::vector<Empresa> leer(const QString& archivoIni);
// Replaces the list in `archivoIni`, keeping every other key; false when it cannot be written.
bool guardar(const QString& archivoIni, const std::vector<Empresa>& lista);

// The installation's own database is always the first company, listed or not.
std::vector<Empresa> conLaPrimera(std::vector<Empresa> lista, const QString& baseLocal);

// Position of the company with this CUIT (dashes allowed), or -1.
int buscarPorCuit(const std::vector<Empresa>& lista, const QString& cuit);
// Position of the company kept in `base`, or -1.
int buscarPorBase(const std::vector<Empresa>& lista, const QString& base);

// Where a new company's database goes: <dataDir>/empresas/<CUIT>/norvalia.fdb.
QString baseNueva(const QString& dataDir, const QString& cuit);

// The frame's caption: "Retenciones NORVALIA - <Razon Social> (<CUIT with dashes>)".
QString titulo(const QString& nombre, const QString& cuit);

}  // namespace empresas
