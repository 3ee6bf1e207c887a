#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "settlement/importa_sueldos.h"

// A salary file of any kind the import takes: the monthly file of the digital salary book
// (LSD), the F.931 file (SICOSS, layout version 42), or a CSV file. Each reader gives the same
// rows, so the plan, its rules and its preview are one for all of them.
namespace settlement {

enum class TipoArchivoSueldos { Csv, Lsd, F931 };

struct ArchivoLeido {
    TipoArchivoSueldos tipo = TipoArchivoSueldos::Csv;
    ArchivoSueldos sueldos;  // its error (Spanish, with the line number where one applies) and rows
    // What an LSD file says of itself in its header.
    QString cuit;     // eleven digits
    QString periodo;  // "AAAAMM"
    QString envio;    // "SJ" normal, "RE" correction
    // The field the salary comes from, as the layout names it; empty for CSV.
    QString campo;
    // F.931: the sum of the non-remunerative concepts of every line, shown and never added.
    db::Money noRemunerativos;
};

// The kind, told from the content and never from the name: a first line that starts "01" and
// is 35 characters long is LSD (so is a first line that is another LSD record of its own
// length, refused later because the header is missing); a first line 499 characters long is
// F.931; anything else is CSV. Characters, not bytes: a line in UTF-8 counts each "Ñ" once.
TipoArchivoSueldos tipoDeArchivo(QByteArrayView contenido);

// Reads the file as its kind says. `cuitEmpresa` is the company's CUIT as stored (dashes or
// not): an LSD file of another CUIT is refused, a CSV line holding it is not an employee's.
ArchivoLeido leerSueldos(const QByteArray& contenido, const QString& cuitEmpresa);
// The same from a file; an unreadable file gives an error.
ArchivoLeido leerSueldos(const QString& ruta, const QString& cuitEmpresa);

// What "Importar sueldos..." takes from a file: the file as read and the plan of what it
// changes in the worksheet's `destinos`.
struct ImportacionSueldos {
    ArchivoLeido archivo;  // a CSV file's without its rows: the plan holds what they give
    PlanSueldos plan;
    bool cancelada = false;  // `avance` stopped it: nothing else holds
};

// Reads the file at `ruta` and plans it, with the texts and the lines applied of leerSueldos
// and planificarSueldos, a piece at a time: a CSV file of any size is read line by line and
// never whole (planificarArchivoSueldos), so time and memory stay those of its lines, not of
// all its rows at once. After each piece `avance` is told how much is done, from 0 to 1000,
// and stops the reading by returning false.
ImportacionSueldos importarSueldos(const QString& ruta, const QString& cuitEmpresa,
                                   const std::vector<LineaDestino>& destinos,
                                   const std::function<bool(int porMil)>& avance = {});

// "mm/aaaa" of a period "AAAAMM"; of the worksheet's "mmaa", "mm/20aa".
QString periodoArchivoVisible(const QString& aaaamm);
QString periodoHojaVisible(const QString& mmaa);

// The question before importing an LSD file of a period other than the worksheet's; nothing
// when the periods agree or the file has no period.
std::optional<QString> preguntaPeriodo(const ArchivoLeido& archivo, const QString& periodoHoja);

// The preview: what the file is and which field the salaries come from, then the plan.
QString resumenImportacion(const ArchivoLeido& archivo, const PlanSueldos& plan);

}  // namespace settlement
