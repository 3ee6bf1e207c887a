#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "data/decimal.h"

// Pieces shared by the readers of fixed-record files (LSD, F.931): Windows-1252 text whose
// fields stand at fixed columns, counted from 1 as their layouts count them.
namespace settlement::registros {

// The lines of the file, without their line ends (LF or CR LF), each with its number from 1.
// Empty lines are skipped, and so is the Ctrl-Z some DOS programs leave at the end.
class Lineas {
public:
    explicit Lineas(QByteArrayView texto) : texto_(texto) {}
    bool siguiente(QByteArrayView* linea, int* numero);

private:
    QByteArrayView texto_;
    qsizetype pos_ = 0;
    int numero_ = 0;
};

// The first line, without its line end (empty for an empty file).
QByteArrayView primeraLinea(QByteArrayView texto);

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
