#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/empresas.h"
#include "data/decimal.h"
#include "data/money.h"
#include "settlement/importa_archivo.h"
#include "settlement/liquidacion_datos.h"

// "Importar carpeta...": many payroll files at once, each routed to its company by the CUIT it
// carries, checked and planned exactly as "Importar sueldos..." checks and plans one file, and
// saved as that company's period with the worksheet's rules. Plain functions: the window and
// the board call them with their choices; tests call them without either.
namespace oficina {

// One file of the selection, as the preview lists it.
struct ArchivoDeCarpeta {
    QString ruta;
    settlement::TipoArchivoSueldos tipo = settlement::TipoArchivoSueldos::Csv;
    QString cuit;         // the CUIT the file carries (eleven digits); empty when it carries none
    int empresa = -1;     // its company's position in the list; -1 when no company has the CUIT
    QString razonSocial;  // as the company's database says it
    QString periodo;      // "mmaa": an LSD file's own, otherwise the one chosen for the selection
    int empleados = 0;    // salaries the file gives to active employees
    db::Decimal totalSueldos;
    db::Money importe;               // the period's deposit once saved
    QStringList problemas;           // why the file is not applied (the single import's texts); empty when it is
    QStringList avisos;              // applied, but worth a look
    QString detalle;                 // the single import's preview of this file
    std::optional<bool> yaGuardado;  // the period is saved already (true: and sent)
    std::vector<settlement::LineaHoja> lineas;  // the period as it will be saved: every active employee

    bool aplicable() const { return problemas.isEmpty(); }
    bool cuitDesconocido() const { return !cuit.isEmpty() && empresa < 0; }
};

struct VistaCarpeta {
    QString periodo;  // "mmaa", for the files that do not name theirs
    std::vector<ArchivoDeCarpeta> archivos;
    // Positions of the applicable files whose period is saved already: the question's subject.
    std::vector<int> yaGuardados() const;
};

// The files of a folder (not its subfolders), by name.
QStringList archivosDeCarpeta(const QString& carpeta);

// The CUIT a file names for routing: an LSD file's header (record 01, columns 3 to 13); for an
// F.931 or CSV file, whose lines name only employees, the one eleven-digit CUIT with a valid
// check digit in the file's name ("30712345679_0324.txt"). Empty when there is none.
QString cuitDelArchivo(const QString& ruta, settlement::TipoArchivoSueldos* tipo = nullptr);

// Reads, routes and plans every file: each company's database is read once (its concepts, its
// active employees, its stored periods) for all its files. `avance` gets the files done and
// may stop the reading by returning false (nothing is returned then).
std::optional<VistaCarpeta> prepararCarpeta(const QStringList& rutas, const std::vector<empresas::Empresa>& lista,
                                            const QString& periodo,
                                            const std::function<bool(int hechos, int total)>& avance = {});

// What became of each file after "Aplicar", by position.
struct ResultadoCarpeta {
    QStringList resultado;  // "Grabado", or why not
    int grabados = 0;
    int empresasGrabadas = 0;
};

// Asked once, when some files' periods are saved already: the positions whose periods are
// replaced (every one, none, or those picked from the list).
using ElegirReemplazos = std::function<std::set<int>(const VistaCarpeta& vista, const std::vector<int>& yaGuardados)>;

// Saves every applicable file's period in its company's database: one transaction per company
// with all its files, committed once, so that a company ends with all of them or none. A
// period saved meanwhile and not chosen for replacing is left as it is. `alCambiar` is told of
// each period saved, after its company's commit (the board's summary follows it).
using AlCambiar = std::function<void(const empresas::Empresa& empresa, const QString& periodo)>;
ResultadoCarpeta aplicarCarpeta(const VistaCarpeta& vista, const std::vector<empresas::Empresa>& lista,
                                const QDate& hoy, const ElegirReemplazos& elegir, const AlCambiar& alCambiar = {});

// The report: one block per file (file, CUIT, company, period, employees, total salaries,
// problems and, after "Aplicar", what became of it), then the single import's preview of it.
QString informeCarpeta(const VistaCarpeta& vista, const ResultadoCarpeta* resultado = nullptr);

// The preview's caption of a period ("mm/20aa").
QString periodoVisible(const QString& mmaa);

}  // namespace oficina
