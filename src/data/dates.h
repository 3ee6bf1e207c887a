#pragma once
#include <QDate>

namespace db {

// Day zero of the date system: an empty date box and a missing date both mean this day.
inline QDate dayZero() { return QDate(1899, 12, 30); }
inline bool isDayZero(const QDate& d) { return !d.isValid() || d == dayZero(); }

}  // namespace db
