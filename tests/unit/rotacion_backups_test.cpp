// The names of the automatic backups and which of them the rotation keeps.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "backup/rotacion_backups.h"

using namespace automaticos;

namespace {

// Parses local time to the minute; text in another shape yields an invalid QDateTime.
QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm"); }

std::vector<QDateTime> dates(std::initializer_list<const char*> texts) {
    std::vector<QDateTime> out;
    for (const char* t : texts) out.push_back(at(t));
    return out;
}

// One backup a day for `days` days back from `last` (included), at noon.
std::vector<QDateTime> daily(const QDate& last, int days) {
    // Index 0 is last, so the list runs newest first, the same order backupsQueSobran is expected
    // to return.
    std::vector<QDateTime> out;
    out.reserve(size_t(days));
    for (int i = 0; i < days; ++i) out.emplace_back(last.addDays(-i), QTime(12, 0));
    return out;
}

// sobran holds the backups expected to be deleted, newest first.
struct Case {
    const char* name;
    std::vector<QDateTime> backups;
    QDate hoy;
    std::vector<QDateTime> sobran;  // newest first
};

}  // namespace

TEST(RotacionBackups, KeepsTheLastTenAndTheNewestOfEachOfTwelveMonths) {
    const QDate hoy(2026, 12, 13);
    // 400 days of daily backups: the 10 newest, plus the newest of each earlier month back
    // to January 2026 (December's newest is among the 10); the rest goes.
    std::vector<QDateTime> diario = daily(hoy, 400);
    // The expected deletions come from the rule itself. For hoy 2026-12-13, dates after 2026-12-03
    // (the 4th through the 13th) are the ten newest. With one backup a day, a month's newest is
    // its last day, e.g. 2026-11-30, counted only from January 2026. December 2026 has no last day
    // in the list; its newest, the 13th, is already among the ten.
    std::vector<QDateTime> sobranDiario;
    for (const QDateTime& d : diario) {
        const bool entreLosDiez = d.date() > hoy.addDays(-10);
        const bool ultimoDelMes = d.date().addDays(1).month() != d.date().month() && d.date() >= QDate(2026, 1, 1);
        if (!entreLosDiez && !ultimoDelMes) sobranDiario.push_back(d);
    }

    // With hoy in December 2026 the monthly window is January through December 2026, so 2025-12-31
    // goes. With hoy in January 2027 it is February 2026 through January 2027, so 2026-02-01 stays
    // and 2026-01-31 goes.
    const std::vector<Case> cases{
        {"nothing yet", {}, hoy, {}},
        {"ten stay", daily(hoy, 10), hoy, {}},
        {"the eleventh of the same month goes",
         dates({"2026-12-13 10:11", "2026-12-13 10:10", "2026-12-13 10:09", "2026-12-13 10:08", "2026-12-13 10:07",
                "2026-12-13 10:06", "2026-12-13 10:05", "2026-12-13 10:04", "2026-12-13 10:03", "2026-12-13 10:02",
                "2026-12-13 10:01"}),
         hoy, dates({"2026-12-13 10:01"})},
        {"the eleventh of an earlier month stays as that month's newest",
         dates({"2026-12-13 10:10", "2026-12-13 10:09", "2026-12-13 10:08", "2026-12-13 10:07", "2026-12-13 10:06",
                "2026-12-13 10:05", "2026-12-13 10:04", "2026-12-13 10:03", "2026-12-13 10:02", "2026-12-13 10:01",
                "2026-11-30 18:00", "2026-11-02 09:00"}),
         hoy, dates({"2026-11-02 09:00"})},
        {"order given does not matter",
         dates({"2026-11-02 09:00", "2026-12-13 10:01", "2026-12-13 10:10", "2026-12-13 10:09", "2026-12-13 10:08",
                "2026-12-13 10:07", "2026-12-13 10:06", "2026-12-13 10:05", "2026-12-13 10:04", "2026-12-13 10:03",
                "2026-12-13 10:02", "2026-11-30 18:00"}),
         hoy, dates({"2026-11-02 09:00"})},
        {"a month thirteen months back is outside the window",
         dates({"2026-12-13 10:10", "2026-12-13 10:09", "2026-12-13 10:08", "2026-12-13 10:07", "2026-12-13 10:06",
                "2026-12-13 10:05", "2026-12-13 10:04", "2026-12-13 10:03", "2026-12-13 10:02", "2026-12-13 10:01",
                "2026-01-31 10:00", "2025-12-31 10:00"}),
         hoy, dates({"2025-12-31 10:00"})},
        {"the window counts calendar months across the new year",
         dates({"2027-01-05 10:10", "2027-01-05 10:09", "2027-01-05 10:08", "2027-01-05 10:07", "2027-01-05 10:06",
                "2027-01-05 10:05", "2027-01-05 10:04", "2027-01-05 10:03", "2027-01-05 10:02", "2027-01-05 10:01",
                "2026-02-01 10:00", "2026-01-31 10:00"}),
         QDate(2027, 1, 5), dates({"2026-01-31 10:00"})},
        {"a year of daily backups", diario, hoy, sobranDiario},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors also checks the newest-first order of the result.
        EXPECT_EQ(backupsQueSobran(c.backups, c.hoy), c.sobran);
        // What stays: at most 10 + 12.
        EXPECT_LE(c.backups.size() - backupsQueSobran(c.backups, c.hoy).size(), 22u);
    }
}

TEST(RotacionBackups, NamesCarryTheCuitAndTheMomentAndOnlyTheirOwnAreRead) {
    // at only reaches minutes, so the seconds are added to test all six time digits.
    const QDateTime cuando = at("2026-03-07 09:05").addSecs(7);
    EXPECT_EQ(nombreDeBackup("30712345678", cuando), "norvalia-30712345678-20260307-090507.fbk");
    EXPECT_EQ(fechaDeBackup("norvalia-30712345678-20260307-090507.fbk", "30712345678"), cuando);

    // Each name differs from a valid one in a single way: the manual backup, another company
    // number, an extra suffix, month 13, digits split wrongly, a prefix, or an upper-case
    // extension.
    const QStringList ajenos{
        "norvalia.fbk",                              // the manual backup
        "norvalia-20712345678-20260307-090507.fbk",  // another company
        "norvalia-30712345678-20260307-090507.fbk.tmp",
        "norvalia-30712345678-20261307-090507.fbk",  // no such month
        "norvalia-30712345678-2026030-0905070.fbk",
        "copia-norvalia-30712345678-20260307-090507.fbk",
        "norvalia-30712345678-20260307-090507.FBK",
    };
    for (const QString& n : ajenos) EXPECT_FALSE(fechaDeBackup(n, "30712345678").has_value()) << n.toStdString();
}
