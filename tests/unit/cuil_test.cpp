/*
 * Checks the CUIL helpers by table: converting between the masked text a box shows and the
 * eleven-character stored key, and classifying a check digit. It also checks two rules in reglas:
 * the stored value of a removal reason and the quoting of text for SQL.
 */
#include <gtest/gtest.h>

#include "reglas/cuil.h"
#include "reference/reglas.h"

namespace {

// One masked text, the key toKey must give for it, and whether hasNoDigits must hold; an untouched
// mask has no digits even though its key keeps eleven blank positions.
struct CuilCase {
    const char* shown;
    const char* key;
    bool noDigits;
};

TEST(Cuil, MaskedTextAndStoredKey) {
    const CuilCase cases[] = {
        {"20-12345678-9", "20123456789", false},
        {"  -        - ", "           ", true},   // untouched mask: eleven blanks
        {"27-1234    - ", "271234     ", false},  // unfilled positions stay blanks
        {"  -        -3", "          3", false},
        {"", "           ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(cuil::toKey(QString::fromLatin1(c.shown)), QString::fromLatin1(c.key));
        EXPECT_EQ(cuil::hasNoDigits(QString::fromLatin1(c.shown)), c.noDigits);
    }
}

TEST(Cuil, StoredKeyShownWithHyphensAfterSecondAndTenthDigit) {
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {
        {"20123456789", "20-12345678-9"},
        {"           ", "  -        - "},
        {"", "  -        - "},
        {"3071", "30-71      - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // toShown pads a short key with blanks to eleven characters before inserting the hyphens,
        // so "3071" becomes "30", "-", "71" plus six blanks, "-" and one final blank.
        EXPECT_EQ(cuil::toShown(QString::fromLatin1(c.key)), QString::fromLatin1(c.shown));
    }
    // Both ways give back what went in.
    EXPECT_EQ(cuil::toKey(cuil::toShown("30712345674")), "30712345674");
}

TEST(Reglas, MotivoBajaStoredValue) {
    const struct {
        int index;
        int stored;
    } cases[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {5, -1}};
    // Indexes 0 to 3 are stored unchanged; -1 and any index past 3 are stored as -1.
    for (const auto& c : cases) EXPECT_EQ(reglas::motivoBajaAlmacenado(c.index), c.stored) << c.index;
}

TEST(Reglas, QuotedTextDoublesEveryQuote) {
    // Each quote inside is doubled and the whole text is wrapped in single quotes, so the result
    // stays one SQL string literal whatever it holds.
    EXPECT_EQ(reglas::textoCitado("5916"), "'5916'");
    EXPECT_EQ(reglas::textoCitado(""), "''");
    EXPECT_EQ(reglas::textoCitado("5'1"), "'5''1'");
    EXPECT_EQ(reglas::textoCitado("' or 1=1 --"), "''' or 1=1 --'");
    EXPECT_EQ(reglas::textoCitado("''"), "''''''");
}

// Hyphens are ignored. Fewer than eleven digits, blanks or a letter give Incomplete; eleven digits
// whose last one does not match give Wrong.
TEST(Cuil, CheckDigit) {
    using cuil::CheckDigit;
    const struct {
        const char* number;
        CheckDigit expected;
    } cases[] = {
        {"20123456786", CheckDigit::Valid},
        {"20-12345678-6", CheckDigit::Valid},  // the shown form too
        {"27351234569", CheckDigit::Valid},
        {"30708090103", CheckDigit::Valid},
        {"20400000000", CheckDigit::Valid},  // remainder 0: check digit 0
        {"20123456785", CheckDigit::Wrong},  // last digit off by one
        {"20123456780", CheckDigit::Wrong},
        {"21123456786", CheckDigit::Wrong},  // a digit of the body mistyped
        {"20123456796", CheckDigit::Wrong},
        {"20000000010", CheckDigit::Wrong},  // remainder 1: no check digit fits
        {"20000000011", CheckDigit::Wrong},
        {"2012345678", CheckDigit::Incomplete},
        {"20-1234    - ", CheckDigit::Incomplete},
        {"           ", CheckDigit::Incomplete},
        {"2012345678X", CheckDigit::Incomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(cuil::checkDigit(QString::fromLatin1(c.number)), c.expected);
    }
    // Every wrong last digit of a valid number is caught.
    for (char d = '0'; d <= '9'; ++d) {
        const QString n = QStringLiteral("2735123456") + QLatin1Char(d);
        // Only '9' completes this body, so each of the other nine endings must be Wrong.
        EXPECT_EQ(cuil::checkDigit(n), d == '9' ? CheckDigit::Valid : CheckDigit::Wrong) << d;
    }
}

}  // namespace
