#include "data/cp1252.h"

namespace cp1252 {
namespace {

// 0x80-0x9F. The five bytes Windows leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of the same number, as Windows' own conversion does, so that any byte
// string reads back to the same bytes.
constexpr char16_t kAlto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Calls f with every character of the text; a surrogate pair is one character.
template <typename F>
void porCaracter(QStringView texto, F f) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, texto[i + 1]));
            ++i;
        } else {
            f(char32_t(c.unicode()));
        }
    }
}

bool esSeparadorOControl(char32_t c) {
    return c == U';' || c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

}  // namespace

int byteDe(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kAlto[i] == c) return 0x80 + i;
    return -1;
}

bool cabe(char32_t c) { return byteDe(c) >= 0; }

QByteArray codificar(QStringView texto) {
    QByteArray out;
    out.reserve(texto.size());
    porCaracter(texto, [&out](char32_t c) {
        const int b = byteDe(c);
        out.append(b >= 0 ? char(b) : '?');
    });
    return out;
}

QString decodificar(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = quint8(ch);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kAlto[b - 0x80] : char16_t(b)));
    }
    return out;
}

bool admitidoEnCampo(char32_t c) { return !esSeparadorOControl(c) && cabe(c); }

QString textoDeCampo(QStringView texto) {
    QString out;
    out.reserve(texto.size());
    porCaracter(texto, [&out](char32_t c) {
        if (esSeparadorOControl(c))
            out.append(QLatin1Char(' '));
        else if (!cabe(c))
            out.append(QLatin1Char('?'));
        else
            out.append(QChar(char16_t(c)));
    });
    return out;
}

}  // namespace cp1252
