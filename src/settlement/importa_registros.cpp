/*
 * Turns the bytes of a fixed-record file into lines whose columns match the layouts, then reads
 * fields and amounts from them. Lineas walks the text one line at a time and passes each through
 * comoCp1252, which may put the result in the reader's own buffer. That is why a line is only good
 * until the next call. primeraLinea gives the first line the same way without a reader. Both
 * amount readers end in centavos, which builds the value from its digits.
 */
#include "settlement/importa_registros.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>

#include "data/cp1252.h"

namespace settlement::registros {

namespace {

constexpr QByteArrayView kBom("\xEF\xBB\xBF");

QByteArrayView sinBom(QByteArrayView primera) {
    return primera.startsWith(kBom) ? primera.sliced(kBom.size()) : primera;
}

}  // namespace

QByteArrayView comoCp1252(QByteArrayView linea, QByteArray* buffer) {
    // A pure ASCII line is the same in both encodings, and a line that is not valid UTF-8 is taken
    // as Windows-1252 bytes, so either is returned untouched.
    if (std::all_of(linea.begin(), linea.end(), [](char c) { return quint8(c) < 0x80; }) || !linea.isValidUtf8())
        return linea;
    // Every character counts as one column, a BOM inside the line too.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *buffer = cp1252::codificar(QString(utf8.decode(linea)));
    return *buffer;
}

bool Lineas::siguiente(QByteArrayView* linea, int* numero) {
    while (pos_ < texto_.size()) {
        qsizetype fin = texto_.indexOf('\n', pos_);
        if (fin < 0) fin = texto_.size();
        QByteArrayView l = texto_.sliced(pos_, fin - pos_);
        if (l.endsWith('\r')) l.chop(1);
        pos_ = fin + 1;
        if (++numero_ == 1) l = sinBom(l);
        // A Ctrl-Z is skipped only as the file's last line.
        if (l.isEmpty() || (l == "\x1A" && pos_ >= texto_.size())) continue;
        *linea = comoCp1252(l, &convertida_);
        *numero = numero_;
        return true;
    }
    return false;
}

QByteArrayView primeraLinea(QByteArrayView texto, QByteArray* buffer) {
    qsizetype fin = texto.indexOf('\n');
    QByteArrayView l = fin < 0 ? texto : texto.first(fin);
    if (l.endsWith('\r')) l.chop(1);
    return comoCp1252(sinBom(l), buffer);
}

bool soloDigitos(QByteArrayView campo) {
    for (char c : campo)
        if (c < '0' || c > '9') return false;
    // An empty field is not all digits.
    return !campo.isEmpty();
}

QString texto(QByteArrayView campo) { return cp1252::decodificar(campo.toByteArray()); }

namespace {

std::optional<db::Decimal> centavos(QByteArrayView enteros, QByteArrayView decimales) {
    if (!soloDigitos(enteros) || decimales.size() != 2 || !soloDigitos(decimales)) return std::nullopt;
    qint64 n = 0;
    for (char c : enteros) n = n * 10 + (c - '0');
    // "0012" and "34" give 12, then 1234 cents, which is scaled to Decimal units by kScale/100.
    n = n * 100 + qint64(decimales[0] - '0') * 10 + (decimales[1] - '0');
    return db::Decimal::fromUnits(db::Decimal::Units(n) * (db::Decimal::kScale / 100));
}

}  // namespace

std::optional<db::Decimal> importeConComa(QByteArrayView campo) {
    const qsizetype coma = campo.indexOf(',');
    if (coma < 0) return std::nullopt;
    return centavos(campo.first(coma), campo.sliced(coma + 1));
}

std::optional<db::Decimal> importeSinComa(QByteArrayView campo) {
    // Needs at least one integer digit before the cents, so "123" reads as 1.23.
    if (campo.size() < 3) return std::nullopt;
    return centavos(campo.first(campo.size() - 2), campo.last(2));
}

}  // namespace settlement::registros
