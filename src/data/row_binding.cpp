/*
 * Per-type glue between row members and the data layer. read overloads take a Field's value into a
 * member, bind overloads set a named parameter of a Statement, and batch overloads wrap a member
 * as a BatchValue for Paquete. Optional members turn absence into a NULL parameter and a NULL
 * field into nullopt.
 */
#include "data/row_binding.h"

#include "data/dberror.h"

namespace db {

void throwRowBindingError(const QString& message) { throw DbError(message); }

namespace row_value {

void read(const Field& f, QString& out) { out = f.asString(); }
void read(const Field& f, QDate& out) { out = f.asDate(); }
void read(const Field& f, QDateTime& out) { out = f.asDateTime(); }
void read(const Field& f, qint64& out) { out = f.asInteger(); }
// Narrowed from the 64-bit integer Field gives.
void read(const Field& f, int& out) { out = int(f.asInteger()); }
// Any nonzero integer reads as true; bind writes back only 1 or 0.
void read(const Field& f, bool& out) { out = f.asInteger() != 0; }
void read(const Field& f, Money& out) { out = f.asMoney(); }
// Unlike the plain overloads, a NULL here never becomes 0, Money() or day zero.
void read(const Field& f, std::optional<qint64>& out) {
    out = f.isNull() ? std::nullopt : std::optional<qint64>(f.asInteger());
}
void read(const Field& f, std::optional<Money>& out) {
    out = f.isNull() ? std::nullopt : std::optional<Money>(f.asMoney());
}
void read(const Field& f, std::optional<QDate>& out) {
    out = f.isNull() ? std::nullopt : std::optional<QDate>(f.asDate());
}

void bind(Statement& st, const QString& param, const QString& v) { st.setString(param, v); }
void bind(Statement& st, const QString& param, const QDate& v) { st.setDate(param, v); }
void bind(Statement& st, const QString& param, const QDateTime& v) { st.setDateTime(param, v); }
void bind(Statement& st, const QString& param, qint64 v) { st.setInteger(param, v); }
void bind(Statement& st, const QString& param, int v) { st.setInteger(param, v); }
void bind(Statement& st, const QString& param, bool v) { st.setInteger(param, v ? 1 : 0); }
void bind(Statement& st, const QString& param, Money v) { st.setMoney(param, v); }
// An empty optional binds as PNull, so Statement sends it with the type the server declared for
// the parameter, flagged null.
void bind(Statement& st, const QString& param, const std::optional<qint64>& v) {
    if (v)
        st.setInteger(param, *v);
    else
        st.setNull(param);
}
void bind(Statement& st, const QString& param, const std::optional<Money>& v) {
    if (v)
        st.setMoney(param, *v);
    else
        st.setNull(param);
}
void bind(Statement& st, const QString& param, const std::optional<QDate>& v) {
    if (v)
        st.setDate(param, *v);
    else
        st.setNull(param);
}

BatchValue batch(const QString& v) { return v; }
BatchValue batch(const QDate& v) { return v; }
BatchValue batch(qint64 v) { return v; }
BatchValue batch(int v) { return qint64(v); }
BatchValue batch(bool v) { return qint64(v ? 1 : 0); }
BatchValue batch(Money v) { return v; }
// An empty optional gives a default-constructed BatchValue.
BatchValue batch(const std::optional<qint64>& v) { return v ? BatchValue(*v) : BatchValue(); }
BatchValue batch(const std::optional<Money>& v) { return v ? BatchValue(*v) : BatchValue(); }
BatchValue batch(const std::optional<QDate>& v) { return v ? BatchValue(*v) : BatchValue(); }
// Always throws: Paquete packs only texts, integers, amounts and dates.
BatchValue batch(const QDateTime&) { throwRowBindingError(QStringLiteral("Un lote no lleva fechas con hora.")); }

}  // namespace row_value
}  // namespace db
