#pragma once
#include <QDate>
#include <QString>
#include <optional>

#include "data/money.h"
#include "data/statement.h"

// Reading a column of the current row into a row type's member: a column that may hold no
// value reads as nothing, never as a made-up zero.
namespace tablas::fila {

inline QString texto(const db::Statement& st, const char* columna) {
    return st.field(QLatin1String(columna)).asString();
}
inline QDate fecha(const db::Statement& st, const char* columna) { return st.field(QLatin1String(columna)).asDate(); }
inline std::optional<qint64> entero(const db::Statement& st, const char* columna) {
    const db::Field f = st.field(QLatin1String(columna));
    if (f.isNull()) return std::nullopt;
    return f.asInteger();
}
inline std::optional<db::Money> importe(const db::Statement& st, const char* columna) {
    const db::Field f = st.field(QLatin1String(columna));
    if (f.isNull()) return std::nullopt;
    return f.asMoney();
}

}  // namespace tablas::fila
