/*
 * Builds and parses the names of the automatic backups and picks which may be deleted.
 * nombreDeBackup and fechaDeBackup share one timestamp format, so a name that is written can be
 * read back; backupsQueSobran works only on the parsed times.
 */
#include "backup/rotacion_backups.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace automaticos {

namespace {
const char* const kFormatoFecha = "yyyyMMdd-HHmmss";
// Counts months in one run across years: month 12 of year Y gives Y*12+11, and January of Y+1
// gives Y*12+12, the next number.
int numeroDeMes(const QDate& d) { return d.year() * 12 + d.month() - 1; }
}  // namespace

QString nombreDeBackup(const QString& cuit, const QDateTime& cuando) {
    return QStringLiteral("norvalia-%1-%2.fbk").arg(cuit, cuando.toString(QLatin1String(kFormatoFecha)));
}

std::optional<QDateTime> fechaDeBackup(const QString& fileName, const QString& cuit) {
    static const QRegularExpression forma(QStringLiteral("^norvalia-(\\d{11})-(\\d{8}-\\d{6})\\.fbk$"));
    const QRegularExpressionMatch m = forma.match(fileName);
    // The CUIT must match exactly, so the backups of another company in the same folder never get
    // a date.
    if (!m.hasMatch() || m.captured(1) != cuit) return std::nullopt;
    const QDateTime cuando = QDateTime::fromString(m.captured(2), QLatin1String(kFormatoFecha));
    // Digits that form no real time, such as month 13, are refused.
    if (!cuando.isValid()) return std::nullopt;
    return cuando;
}

std::vector<QDateTime> backupsQueSobran(std::vector<QDateTime> fechas, const QDate& hoy, int ultimos, int meses) {
    std::sort(fechas.begin(), fechas.end(), std::greater<>());
    const int mesDeHoy = numeroDeMes(hoy);
    std::set<int> mesesConBackup;
    std::vector<QDateTime> sobran;
    for (size_t i = 0; i < fechas.size(); ++i) {
        const int mes = numeroDeMes(fechas[i].date());
        // Newest first: the first one seen in a month is that month's newest.
        const bool elMasNuevoDelMes = mes > mesDeHoy - meses && mes <= mesDeHoy && mesesConBackup.insert(mes).second;
        // The month is recorded even for a backup kept by count, so an older one from that month
        // is not kept again as the month's newest.
        if (int(i) < ultimos || elMasNuevoDelMes) continue;
        sobran.push_back(fechas[i]);
    }
    return sobran;
}

}  // namespace automaticos
