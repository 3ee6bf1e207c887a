// The export file's code page and the rule for texts bound for the union.
#include <gtest/gtest.h>

#include <QList>

#include "data/cp1252.h"

// gtest uses this to print QString values readably in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(Cp1252, CharactersAndTheirBytes) {
    struct Caso {
        char32_t c;
        int byte;
    };
    // Bytes 0x81 and 0x9D have no character of their own and map to themselves. U+0080 gets -1
    // because the euro sign holds byte 0x80.
    const Caso casos[] = {
        {U'A', 0x41},   {U';', 0x3B},   {U'\r', 0x0D},  {0x00D1, 0xD1},  // Ñ
        {0x00F1, 0xF1}, {0x00E9, 0xE9}, {0x00A0, 0xA0}, {0x00FF, 0xFF},
        {0x20AC, 0x80}, {0x2019, 0x92}, {0x2014, 0x97}, {0x2013, 0x96},  // € ’ — –
        {0x201C, 0x93}, {0x0160, 0x8A}, {0x0178, 0x9F}, {0x2122, 0x99},  // “ Š Ÿ ™
        {0x0081, 0x81}, {0x009D, 0x9D},                                  // undefined bytes
        {0x0080, -1},   {0x0141, -1},   {0x4E2D, -1},   {0x1F600, -1},   // C1 €-slot, Ł, 中, 😀
        {0x2028, -1},   {0xFFFD, -1},   {0xD800, -1},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(cp1252::byteDe(c.c), c.byte) << std::hex << unsigned(c.c);
        // cabe must agree with byteDe: a character fits exactly when it has a byte.
        EXPECT_EQ(cp1252::cabe(c.c), c.byte >= 0) << std::hex << unsigned(c.c);
    }
}

TEST(Cp1252, EveryByteReadsBackToItself) {
    QByteArray todos;
    for (int b = 0; b < 256; ++b) todos.append(char(b));
    const QString texto = cp1252::decodificar(todos);
    // 256 UTF-16 units means each byte decodes to one character. Encoding them back gives the same
    // bytes, including the undefined ones.
    EXPECT_EQ(texto.size(), 256);
    EXPECT_EQ(cp1252::codificar(texto), todos);
}

TEST(Cp1252, TextsToBytes) {
    struct Caso {
        QString texto;
        QByteArray bytes;
    };
    // The literals are split after \x92 and \xF3 because a following B or d would extend the hex
    // escape.
    const Caso casos[] = {
        {QString::fromUtf8("MU\u00D1OZ"), "MU\xD1OZ"},
        {QString::fromUtf8("O\u2019Brien \u20AC 5 \u2014 x"),
         "O\x92"
         "Brien \x80 5 \x97 x"},
        {QString::fromUtf8("\u0141\u00F3d\u017A"),
         "?\xF3"
         "d?"},                                      // Ł and ź have no place
        {QString::fromUtf8("a\U0001F600b"), "a?b"},  // one "?" per character
        {QString(QChar(0xD800)) + "x", "?x"},        // a lone surrogate
        {"", ""},
    };
    // A character with no byte becomes one "?". A surrogate pair counts as one character, and a
    // lone surrogate also gives "?".
    for (const Caso& c : casos) EXPECT_EQ(cp1252::codificar(c.texto), c.bytes) << c.texto.toStdString();
}

TEST(Cp1252, FieldRuleAndFieldText) {
    struct Caso {
        QString texto;
        bool admitido;
        QString campo;
    };
    const Caso casos[] = {
        {"PEREZ JUAN", true, "PEREZ JUAN"},
        {QString::fromUtf8("Ñandú O\u2019Hara \u20AC\u2014"), true,
         QString::fromUtf8("Ñandú O\u2019Hara \u20AC\u2014")},
        {"A;B", false, "A B"},
        {"Calle 1\r\nPiso 2", false, "Calle 1  Piso 2"},
        {"a\tb", false, "a b"},
        {QString("a") + QChar(0x01) + "b" + QChar(0x1F), false, "a b "},
        {QString("a") + QChar(0x7F) + QChar(0x85) + "b", false, "a  b"},
        {QString("a") + QChar(0x2028) + "b", false, "a b"},
        {QString::fromUtf8("\u4E2D\u6587"), false, "??"},
        {QString::fromUtf8("x\U0001F600"), false, "x?"},
    };
    for (const Caso& c : casos) {
        bool todos = true;
        // The rule is checked per code point, through toUcs4, so a pair such as the emoji is
        // judged as one character.
        for (const char32_t u : c.texto.toUcs4()) todos = todos && cp1252::admitidoEnCampo(u);
        EXPECT_EQ(todos, c.admitido) << c.texto.toStdString();
        // textoDeCampo turns each semicolon, tab, CR, LF, control character or U+2028 into a space
        // and each unmappable character into "?". So "\r\n" gives two spaces.
        EXPECT_EQ(cp1252::textoDeCampo(c.texto), c.campo) << c.texto.toStdString();
    }
}
