#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// Names and rotation of the backups the program makes by itself.
namespace automaticos {

inline constexpr const char* kCarpeta = "automaticos";  // inside the backup folder
inline constexpr int kUltimosQueQuedan = 10;
inline constexpr int kMesesQueQuedan = 12;

// "norvalia-<cuit>-<yyyymmdd-hhmmss>.fbk"
QString nombreDeBackup(const QString& cuit, const QDateTime& cuando);
// When the backup named `fileName` was made, nothing when the program did not name it so
// for this CUIT.
std::optional<QDateTime> fechaDeBackup(const QString& fileName, const QString& cuit);

// Which of `fechas` may go: every one except the `ultimos` newest and the newest of each of
// the `meses` calendar months that end with `hoy`'s month. Returned newest first.
std::vector<QDateTime> backupsQueSobran(std::vector<QDateTime> fechas, const QDate& hoy,
                                        int ultimos = kUltimosQueQuedan, int meses = kMesesQueQuedan);

}  // namespace automaticos
