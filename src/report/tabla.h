#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "report/report.h"

// A printed list: a title, lines under it (who and what), a table of texts that runs over as
// many pages as it needs (its column titles repeated on each), and closing lines. Shown in
// the print preview with "Guardar PDF", or written straight to a PDF.
namespace report {

struct Tabla {
    QString titulo;
    QStringList encabezado;
    QStringList columnas;
    std::vector<int> anchos;   // relative widths, one per column
    std::vector<int> derecha;  // columns aligned right (amounts)
    std::vector<QStringList> filas;
    QStringList pie;
};

// A4 portrait.
Pintor pintorTabla(const Tabla& t);
void previewTabla(QWidget* parent, const Tabla& t);
bool pdfTabla(const QString& ruta, const Tabla& t);

}  // namespace report
