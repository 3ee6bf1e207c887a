#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "data/decimal.h"

// Salaries read from a file as payroll systems and spreadsheets write it, and the plan of
// what they change in the worksheet. Plain rules: no window, no database.
namespace settlement {

class LineasArchivo;

// Text of a file: UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), Windows-1252
// otherwise.
QString decodificarTexto(const QByteArray& bytes);

// An amount as such files write it: decimal comma or point, optional thousands separators
// ("1.234.567,89", "1,234.50", "1234,5", "-12", "$ 1.000,00"). A single separator followed by
// exactly three digits after one to three digits ("1.234", "12,500") is read as thousands,
// as payroll files write whole amounts. Nothing when the text is not such a number.
std::optional<db::Decimal> leerImporte(const QString& texto);

// One cell of an amount column: empty, a number, or text that is not a number.
struct CeldaImporte {
    QString texto;
    std::optional<db::Decimal> valor;
    bool vacia() const { return texto.trimmed().isEmpty(); }
    bool invalida() const { return !vacia() && !valor; }
};

struct FilaSueldo {
    int linea = 0;      // line of the file, from 1
    QString cuilTexto;  // as written
    QString cuil;       // its digits
    QString nombre;     // as the file writes it; empty when the file names nobody
    CeldaImporte sueldo;
    CeldaImporte servicios;  // empty when the file has no such column
    CeldaImporte ajustes;
};

struct ArchivoSueldos {
    QString error;        // why the file cannot be used (Spanish); empty when it can
    QString cuitEmpresa;  // the company's own CUIT, digits: a line holding it is not an employee
    QChar separador;
    bool encabezado = false;
    bool conServicios = false;
    bool conAjustes = false;
    std::vector<FilaSueldo> filas;
};

// Reads the text of a file: the separator (";", tab or ",") is the one the first line uses
// most outside quotes; a first line without a CUIL in it is a header whose names choose the
// columns (CUIL, sueldo/remuneracion/salario/importe, servicios, ajustes; a "CUIT" column is
// the employer's, never the CUIL); without a header the CUIL is the first column holding one
// other than the company's own CUIT (`cuitEmpresa`, eleven digits, may be empty), and the
// salary, services and adjustments follow it in that order. Blank lines are skipped. Time
// and memory grow with the size of the file, whatever its shape.
// (A file is read through leerSueldos, importa_archivo.h, which tells its kind first.)
ArchivoSueldos leerArchivoSueldos(const QByteArray& contenido, const QString& cuitEmpresa = {});

// A worksheet line that may take a salary: an active employee.
struct LineaDestino {
    int fila = 0;  // row in the worksheet
    QString cuil;  // eleven digits
    QString nombre;
};

struct SueldoAplicable {
    int fila = 0;
    int linea = 0;
    QString cuil;  // as written
    QString nombre;
    db::Decimal sueldo;
    std::optional<db::Decimal> servicios;  // nothing: the line keeps its own
    std::optional<db::Decimal> ajustes;
};

struct Observacion {
    int linea = 0;  // line of the file; 0 for an employee the file does not name
    QString cuil;   // as written, or the employee's shown CUIL
    QString nombre;
    QString motivo;
};

struct PlanSueldos {
    std::vector<SueldoAplicable> aplicar;
    std::vector<Observacion> avisos;       // applied, but worth a look (check digit)
    std::vector<Observacion> noAplicadas;  // lines of the file left out, with the reason
    size_t noAplicadasSinDetalle = 0;      // lines left out after those, only counted
    std::vector<Observacion> sinSueldo;    // active employees the file does not give a salary
};

// What the file changes: a line applies when its CUIL is an active employee's, appears
// once in the file and its amounts are numbers. A repeated CUIL names the first other line
// that holds it and how many more do.
PlanSueldos planificarSueldos(const ArchivoSueldos& archivo, const std::vector<LineaDestino>& destinos);

// Both at once for a file of any size, as the worksheet imports one: the lines come one at a
// time from `lineas` and are planned as they come, so the rows are never all in memory; an
// amount is read only where it can be applied (the first line of an active employee's CUIL),
// and of the lines left out the plan details the first kLineasEnVista and counts the rest.
// The preview and the lines applied are those of the two steps above. `archivo` gets the
// file's shape and error, never its rows; when `lineas` stopped (cancelled or unreadable),
// the plan is empty.
PlanSueldos planificarArchivoSueldos(LineasArchivo& lineas, const QString& cuitEmpresa,
                                     const std::vector<LineaDestino>& destinos, ArchivoSueldos* archivo);

// How many lines the preview lists of the salaries applied, and of the problems (warnings,
// lines left out, employees without a salary) all together; the rest is counted.
inline constexpr size_t kLineasEnVista = 200;

// An amount as the worksheet's amount columns show it.
QString importeEnVista(db::Decimal valor);

// The preview's text: what will be applied, with the total of the salaries, and what will
// not. Amounts are shown as the worksheet shows them.
QString resumenPlan(const PlanSueldos& plan);

}  // namespace settlement
