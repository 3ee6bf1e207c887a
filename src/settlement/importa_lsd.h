#pragma once
#include <QByteArrayView>
#include <QString>

#include "settlement/importa_archivo.h"

namespace settlement {

// The monthly TXT of the digital salary book (Libro de Sueldos Digital). One record a line, its
// type in columns 1-2 and a fixed length per type: 01 header (35; CUIT 3-13, kind of sending
// 14-15 "SJ" or "RE", period AAAAMM 16-21, count of 04 records 30-35), 02 (115), 03 (51),
// 04 (370; CUIL 3-13, gross salary 161-175, digits with two implied decimals), 05 (65).
// Every record's CUIL is checked; the salaries come from the 04 records, which already hold
// the month's accumulated amounts, so one file is the whole month. A correction file ("RE")
// holds only 01 and 04 records. A file that does not fit is refused whole, naming the line;
// so is a header of a CUIT other than `cuitEmpresa` (eleven digits, empty when unknown).
ArchivoLeido leerLsd(QByteArrayView contenido, const QString& cuitEmpresa);

// The length of a record of the type in columns 1-2; 0 for a type the book does not have.
int largoRegistroLsd(QByteArrayView tipo);

}  // namespace settlement
