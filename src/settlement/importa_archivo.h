#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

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

// "mm/aaaa" of a period "AAAAMM"; of the worksheet's "mmaa", "mm/20aa".
QString periodoArchivoVisible(const QString& aaaamm);
QString periodoHojaVisible(const QString& mmaa);

// The question before importing an LSD file of a period other than the worksheet's; nothing
// when the periods agree or the file has no period.
std::optional<QString> preguntaPeriodo(const ArchivoLeido& archivo, const QString& periodoHoja);

// The preview: what the file is and which field the salaries come from, then the plan.
QString resumenImportacion(const ArchivoLeido& archivo, const PlanSueldos& plan);

}  // namespace settlement
