#pragma once
#include <QString>
#include <stdexcept>

// The CUIL/CUIT in its two forms: stored as 11 characters without separators, shown in the
// 13-character mask "00-00000000-0".
namespace cuil {

// Characters 1-2, 4-11 and 13 of the shown text; an unfilled position stays a blank.
// A shorter text is taken as padded with blanks.
QString toKey(const QString& shown);
// Characters 1-2, "-", 3-10, "-", 11 of the stored key (padded with blanks to 11).
QString toShown(const QString& key);
// No digit at all was typed in the shown text.
bool hasNoDigits(const QString& shown);

// The eleventh digit checks the first ten: weights 5,4,3,2,7,6,5,4,3,2, r = sum mod 11,
// digit 11 - r (11 gives 0; 10 means no number with those ten digits is valid).
enum class CheckDigit { Valid, Wrong, Incomplete };
// Takes the stored key or the shown text; Incomplete unless all eleven digits are there.
CheckDigit checkDigit(const QString& keyOrShown);

// The stored CUIT becomes part of file names (the export file, the slip's PDF): only eleven
// digits may, blanks around them trimmed. Anything else (a path, a dot, a short number) is
// refused, whatever database it came from.
bool esClaveCompleta(const QString& key);

class CuitInvalido : public std::runtime_error {
public:
    explicit CuitInvalido(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}
};
// The trimmed eleven digits; throws CuitInvalido, with a Spanish text that names the value,
// for anything else.
QString claveParaArchivo(const QString& cuit);

}  // namespace cuil
