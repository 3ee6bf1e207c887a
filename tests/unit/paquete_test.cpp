// Rows packed for the server: each value as three digits of its length in bytes and the
// bytes, records never split between two parameters.
#include <gtest/gtest.h>

#include "data/dberror.h"
#include "data/paquete.h"

namespace {

// Each value gets a three-digit prefix counting its UTF-8 bytes, not its characters. "MUÑOZ" has
// five characters, but Ñ takes two bytes, so the prefix is 006; the single euro sign takes three
// bytes. Amounts print with four decimals, so fromUnits(-150075) becomes "-15.0075", eight bytes.
// An invalid QDate is written as 1899-12-30.
TEST(Paquete, EachValueIsItsLengthInBytesThenTheBytes) {
    struct Caso {
        const char* que;
        db::BatchValue valor;
        QByteArray esperado;
    };
    const Caso casos[] = {
        {"empty text", QString(), "000"},
        {"text", QStringLiteral("PEREZ"), "005PEREZ"},
        {"two-byte characters count their bytes", QString::fromUtf8("MU\xC3\x91OZ"), "006MU\xC3\x91OZ"},
        {"three-byte character", QString::fromUtf8("\xE2\x82\xAC"), "003\xE2\x82\xAC"},
        {"integer", qint64(-2147483648LL), "011-2147483648"},
        {"zero", qint64(0), "0010"},
        {"amount, exact", db::Money::fromUnits(-150075), "008-15.0075"},
        {"large amount", db::Money::fromUnits(999999999999999999LL), "01999999999999999.9999"},
        {"date", QDate(2024, 3, 1), "0102024-03-01"},
        {"no date is day zero", QDate(), "0101899-12-30"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        QByteArray r;
        db::Paquete::agregar(r, c.valor);
        EXPECT_EQ(r, c.esperado);
    }
    // registro writes the record letter first, then each value packed in turn: 7 gives "0017" and
    // "AB" gives "002AB", so the record is "L0017002AB".
    EXPECT_EQ(db::Paquete::registro('L', {qint64(7), QStringLiteral("AB")}), QByteArray("L0017002AB"));
    QByteArray r;
    // An empty variant has no packing and throws. Three length digits allow at most 999 bytes, so
    // a 1000-byte value is refused and a 999-byte value passes.
    EXPECT_THROW(db::Paquete::agregar(r, std::monostate{}), db::DbError);
    EXPECT_THROW(db::Paquete::agregar(r, QString(1000, QLatin1Char('x'))), db::DbError);
    EXPECT_NO_THROW(db::Paquete::agregar(r, QString(999, QLatin1Char('x'))));
}

// A record never straddles two parameters. If adding it would push the current parameter past
// kBytesPorParametro, it starts a new one. Records of max-10 and 10 fill exactly one parameter,
// but max-10 and 11 would make max+1, so the 11 moves whole to a second parameter.
TEST(Paquete, RecordsFillAParameterAndNeverStraddleTwo) {
    const int max = db::Paquete::kBytesPorParametro;
    struct Caso {
        const char* que;
        std::vector<int> registros;  // sizes
        std::vector<int> parametros;
    };
    const Caso casos[] = {
        {"nothing", {}, {}},
        {"one", {10}, {10}},
        {"exactly full", {max - 10, 10}, {max}},
        {"one byte over goes whole to the next", {max - 10, 11}, {max - 10, 11}},
        {"a record as large as a parameter", {max, 1}, {max, 1}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        db::Paquete p;
        qint64 total = 0;
        for (int n : c.registros) {
            p.agregarRegistro(QByteArray(n, 'x'));
            total += n;
        }
        std::vector<int> tamanos;
        for (const QByteArray& b : p.parametros()) tamanos.push_back(int(b.size()));
        EXPECT_EQ(tamanos, c.parametros);
        // bytes() is the sum of the record sizes, however they were spread over parameters.
        EXPECT_EQ(p.bytes(), total);
    }
    db::Paquete p;
    // A record larger than a whole parameter can fit nowhere, so it is refused rather than split.
    EXPECT_THROW(p.agregarRegistro(QByteArray(max + 1, 'x')), db::DbError);
}

}  // namespace
