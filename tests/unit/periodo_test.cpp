/*
 * These tests cover reglas::Periodo, a month and year read from a four-digit MMAA text or a
 * six-digit AAAAMM text and written back in either form or with a slash. Periods compare and sort
 * in time order and step to the next or previous month across year ends. mesTipeado classifies the
 * month part of what is typed in a period box. Months such as 0 or 13 still parse, but valido()
 * reports them false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reglas/periodo.h"

using reglas::MesTipeado;
using reglas::Periodo;

// Both texts of a period read to the same month and year, and back.
TEST(Periodo, ReadAndWrittenInBothForms) {
    // numero() is anio*100+mes, so "1399" gives 209913. The out-of-range months 13 and 0 are read
    // and written back unchanged and fail only valido().
    const struct {
        const char* mmaa;
        const char* aaaamm;
        int anio, mes;
        bool valido;
        const char* conBarra;
    } casos[] = {
        {"0324", "202403", 2024, 3, true, "03/2024"},  {"1223", "202312", 2023, 12, true, "12/2023"},
        {"0100", "200001", 2000, 1, true, "01/2000"},  {"1399", "209913", 2099, 13, false, "13/2099"},
        {"0026", "202600", 2026, 0, false, "00/2026"},
    };
    for (const auto& c : casos) {
        const std::optional<Periodo> a = Periodo::deMmaa(c.mmaa), b = Periodo::deAaaamm(c.aaaamm);
        ASSERT_TRUE(a && b) << c.mmaa;
        EXPECT_EQ(*a, *b) << c.mmaa;
        EXPECT_EQ(a->anio(), c.anio) << c.mmaa;
        EXPECT_EQ(a->mes(), c.mes) << c.mmaa;
        EXPECT_EQ(a->valido(), c.valido) << c.mmaa;
        EXPECT_EQ(a->mmaa(), QString(c.mmaa));
        EXPECT_EQ(a->aaaamm(), QString(c.aaaamm));
        EXPECT_EQ(a->conBarra(), QString(c.conBarra));
        EXPECT_EQ(reglas::periodoConBarra(c.mmaa), QString(c.conBarra));
        EXPECT_EQ(a->numero(), c.anio * 100 + c.mes);
    }
    // deMmaa needs exactly four digits. Three or five characters, letters, an inner space or a
    // sign all give no period.
    for (const char* t : {"", "324", "03245", "ab24", "03 4", "-324", "+324"}) EXPECT_FALSE(Periodo::deMmaa(t)) << t;
    for (const char* t : {"", "20243", "2024033", "2024a3", "-20403"}) EXPECT_FALSE(Periodo::deAaaamm(t)) << t;
    // deFecha keeps only the last two digits of the year, so 2100 gives the same text, "0100", as
    // 2000 would.
    EXPECT_EQ(Periodo::deFecha(QDate(2026, 12, 14)).mmaa(), "1226");
    EXPECT_EQ(Periodo::deFecha(QDate(2100, 1, 1)).mmaa(), "0100");
}

// In time, not as the text reads: December of one year comes before January of the next.
TEST(Periodo, OrderedInTimeAndStepping) {
    // Sorting by text would put 0124 before 1223; time order puts 1223 first.
    std::vector<Periodo> p;
    for (const char* t : {"0124", "1223", "0324", "1224", "0123"}) p.push_back(*Periodo::deMmaa(t));
    std::sort(p.begin(), p.end());
    QStringList orden;
    for (const Periodo& x : p) orden << x.mmaa();
    EXPECT_EQ(orden.join(' '), "0123 1223 0124 0324 1224");
    EXPECT_LT(Periodo::deMmaa("1223"), Periodo::deMmaa("0124"));
    EXPECT_FALSE(Periodo::deMmaa("0324") < Periodo::deMmaa("0324"));

    // December steps forward to January of the next year and back again. "1299" steps to "0100",
    // and the aaaamm check below shows the carry reaches the century, giving 2100.
    const struct {
        const char* periodo;
        const char* siguiente;
        const char* anterior;
    } pasos[] = {
        {"0324", "0424", "0224"}, {"1226", "0127", "1126"}, {"0127", "0227", "1226"}, {"1299", "0100", "1199"}};
    for (const auto& c : pasos) {
        const Periodo x = *Periodo::deMmaa(c.periodo);
        EXPECT_EQ(x.siguiente().mmaa(), QString(c.siguiente)) << c.periodo;
        EXPECT_EQ(x.anterior().mmaa(), QString(c.anterior)) << c.periodo;
        EXPECT_EQ(x.siguiente().anterior(), x) << c.periodo;
        EXPECT_LT(x, x.siguiente()) << c.periodo;
    }
    EXPECT_EQ(Periodo::deMmaa("1299")->siguiente().aaaamm(), "210001");
}

// What both period boxes make of the month typed (its first two characters).
TEST(Periodo, TypedMonth) {
    // Only the first two characters are judged. "1" and "9" are one-digit months and correct, "99"
    // is over 12, and empty text or letters are not a number.
    const struct {
        const char* texto;
        MesTipeado mes;
    } casos[] = {
        {"0324", MesTipeado::Correcto},   {"1", MesTipeado::Correcto},    {"12", MesTipeado::Correcto},
        {"0024", MesTipeado::Cero},       {"1324", MesTipeado::MayorA12}, {"9", MesTipeado::Correcto},
        {"ab24", MesTipeado::NoEsNumero}, {"", MesTipeado::NoEsNumero},   {"99", MesTipeado::MayorA12},
    };
    for (const auto& c : casos) EXPECT_EQ(reglas::mesTipeado(c.texto), c.mes) << c.texto;
}
