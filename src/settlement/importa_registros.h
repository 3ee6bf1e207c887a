#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "data/decimal.h"

// Pieces shared by the readers of fixed-record files (LSD, F.931): text whose fields stand at
// fixed columns, counted from 1 as their layouts count them. The layouts count characters:
// Windows-1252 has one byte for each, and a program that writes UTF-8 takes two for a "Ñ"
// or an "á". So each line is read as Windows-1252 bytes, one a character (comoCp1252).
namespace settlement::registros {

// A line as Windows-1252 bytes: a line that is valid UTF-8 and not plain ASCII is converted
// into `buffer` (a character Windows-1252 has no place for becomes "?", still one column);
// any other line is taken as Windows-1252 already. The view is `linea` or `buffer`.
QByteArrayView comoCp1252(QByteArrayView linea, QByteArray* buffer);

// The lines of the file as comoCp1252 gives them, without their line ends (LF or CR LF), each
// with its number from 1; the file's BOM is dropped. Empty lines are skipped, and so is the
// Ctrl-Z some DOS programs leave at the end. A line is valid until the next one is asked for.
class Lineas {
public:
    explicit Lineas(QByteArrayView texto) : texto_(texto) {}
    bool siguiente(QByteArrayView* linea, int* numero);

private:
    QByteArrayView texto_;
    qsizetype pos_ = 0;
    int numero_ = 0;
    QByteArray convertida_;
};

// The first line as the lines above give it (empty for an empty file).
QByteArrayView primeraLinea(QByteArrayView texto, QByteArray* buffer);

// Columns `desde` to `hasta` of a line, both inclusive and counted from 1.
inline QByteArrayView campo(QByteArrayView linea, int desde, int hasta) {
    return linea.sliced(desde - 1, hasta - desde + 1);
}

bool soloDigitos(QByteArrayView campo);
// A field's bytes as text, for a message or a name (Windows-1252).
QString texto(QByteArrayView campo);

// "000920000,00" (digits, a decimal comma, two digits); nothing for anything else.
std::optional<db::Decimal> importeConComa(QByteArrayView campo);
// "000000085000000": digits only, the last two the cents; nothing for anything else.
std::optional<db::Decimal> importeSinComa(QByteArrayView campo);

}  // namespace settlement::registros
