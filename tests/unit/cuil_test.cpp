#include <gtest/gtest.h>

#include "reference/cuil.h"
#include "reference/reglas.h"

namespace {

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
    for (const auto& c : cases) EXPECT_EQ(reglas::motivoBajaAlmacenado(c.index), c.stored) << c.index;
}

TEST(Reglas, QuotedTextDoublesEveryQuote) {
    EXPECT_EQ(reglas::textoCitado("5916"), "'5916'");
    EXPECT_EQ(reglas::textoCitado(""), "''");
    EXPECT_EQ(reglas::textoCitado("5'1"), "'5''1'");
    EXPECT_EQ(reglas::textoCitado("' or 1=1 --"), "''' or 1=1 --'");
    EXPECT_EQ(reglas::textoCitado("''"), "''''''");
}

}  // namespace
