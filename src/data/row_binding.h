#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "data/batch.h"
#include "data/money.h"
#include "data/statement.h"

namespace db {

// Reading one column into a member and binding a member to one parameter, per member type.
// An optional member reads a NULL as nothing and binds nothing as NULL; a plain one reads a
// NULL as Field does (0, "", day zero), where its column allows it (see RowBinding).
namespace row_value {
void read(const Field& f, QString& out);
void read(const Field& f, QDate& out);
void read(const Field& f, QDateTime& out);
void read(const Field& f, qint64& out);
void read(const Field& f, int& out);
void read(const Field& f, bool& out);
void read(const Field& f, Money& out);
void read(const Field& f, std::optional<qint64>& out);
void read(const Field& f, std::optional<Money>& out);
void read(const Field& f, std::optional<QDate>& out);

void bind(Statement& st, const QString& param, const QString& v);
void bind(Statement& st, const QString& param, const QDate& v);
void bind(Statement& st, const QString& param, const QDateTime& v);
void bind(Statement& st, const QString& param, qint64 v);
void bind(Statement& st, const QString& param, int v);
void bind(Statement& st, const QString& param, bool v);
void bind(Statement& st, const QString& param, Money v);
void bind(Statement& st, const QString& param, const std::optional<qint64>& v);
void bind(Statement& st, const QString& param, const std::optional<Money>& v);
void bind(Statement& st, const QString& param, const std::optional<QDate>& v);

BatchValue batch(const QString& v);
BatchValue batch(const QDate& v);
BatchValue batch(qint64 v);
BatchValue batch(int v);
BatchValue batch(bool v);
BatchValue batch(Money v);
BatchValue batch(const std::optional<qint64>& v);
BatchValue batch(const std::optional<Money>& v);
BatchValue batch(const std::optional<QDate>& v);
BatchValue batch(const QDateTime& v);  // throws DbError: a batch carries no timestamps
}  // namespace row_value

// Raises DbError with the message.
[[noreturn]] void throwRowBindingError(const QString& message);

// Whether a plain member's column may hold NULL. By default a NULL there is refused: a row is
// never read with a 0, "" or day zero the database did not hold. A nullable column the system
// reads as empty behind a plain member says so in its binding.
enum class Null { Refused, ReadsEmpty };
inline constexpr Null kNullReadsEmpty = Null::ReadsEmpty;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A parameter of a statement ("p" for ":p") and the column whose member it takes.
using ParamMap = std::vector<std::pair<QString, QString>>;

// A row type's columns, written once: each column's name and the member it goes into, in the
// table's column order. From it a row is read off a statement's current row by column name,
// and a statement's parameters are bound from a row, either in order (an insert that lists
// every column) or through a map from the statement's own parameter names.
//
//   const db::RowBinding<Concepto> kColumnas{
//       {"codigo", &Concepto::codigo}, {"nombre", &Concepto::nombre},
//       {"valor", &Concepto::valor, db::kNullReadsEmpty}, ...};
//   Concepto c = kColumnas.read(st);
//   kColumnas.bind(st, c);
//
// A member inside a member (one amount of a row's amounts) is reached through a function that
// gives it from the row.
template <class Row>
class RowBinding {
public:
    template <class T>
    using Via = std::function<T&(Row&)>;
    using Member = std::variant<QString Row::*, QDate Row::*, QDateTime Row::*, qint64 Row::*, int Row::*, bool Row::*,
                                Money Row::*, std::optional<qint64> Row::*, std::optional<Money> Row::*,
                                std::optional<QDate> Row::*, Via<Money>, Via<std::optional<Money>>>;
    struct Column {
        QString name;
        Member member;
        Null null = Null::Refused;  // what a NULL in a plain member does; an optional one takes it
    };

    RowBinding(std::initializer_list<Column> columns) : columns_(columns) {}
    explicit RowBinding(std::vector<Column> columns) : columns_(std::move(columns)) {}

    const std::vector<Column>& columns() const { return columns_; }

    // The statement's current row; a column the row type has and the statement lacks, or a NULL
    // a plain member does not take, raises DbError naming the column.
    Row read(const Statement& st) const {
        Row row{};
        for (const Column& c : columns_) {
            const Field f = st.field(c.name);
            std::visit(
                [&](const auto& m) {
                    using Value = std::remove_cvref_t<decltype(at(row, m))>;
                    if constexpr (!IsOptional<Value>::value)
                        if (c.null == Null::Refused && f.isNull())
                            throwRowBindingError(
                                QStringLiteral("La columna \"%1\" no tiene valor (NULL).").arg(c.name));
                    row_value::read(f, at(row, m));
                },
                c.member);
        }
        return row;
    }

    // Executes the statement and reads every row it returns, then closes it.
    std::vector<Row> readAll(Statement& st) const {
        std::vector<Row> rows;
        for (st.execute(); !st.eof(); st.next()) rows.push_back(read(st));
        st.close();
        return rows;
    }

    // The statement's distinct parameters, in order of first use, take the columns in their
    // order ("values(:c,:n,:i,:a)"); a statement with another number of parameters raises DbError.
    void bind(Statement& st, const Row& row) const {
        const QStringList params = st.paramNames();
        if (params.size() != qsizetype(columns_.size()))
            throwRowBindingError(QStringLiteral("La sentencia tiene %1 parámetros y la fila %2 columnas.")
                                     .arg(params.size())
                                     .arg(columns_.size()));
        for (qsizetype i = 0; i < params.size(); ++i) bindColumn(st, params[i], columns_[size_t(i)], row);
    }

    // Each mapped parameter takes its column's member; other parameters are left as they are.
    // A column the row type lacks, or a parameter the statement lacks, raises DbError.
    void bind(Statement& st, const Row& row, const ParamMap& map) const {
        for (const auto& [param, column] : map) bindColumn(st, param, find(column), row);
    }

    // The members of the named columns, in that order, as one row of a db::Batch.
    std::vector<BatchValue> batchRow(const Row& row, const QStringList& columnNames) const {
        std::vector<BatchValue> values;
        values.reserve(size_t(columnNames.size()));
        for (const QString& n : columnNames)
            values.push_back(std::visit([&](const auto& m) { return row_value::batch(at(row, m)); }, find(n).member));
        return values;
    }

private:
    template <class M>
    static auto& at(Row& row, const M& m) {
        if constexpr (std::is_member_object_pointer_v<M>)
            return row.*m;
        else
            return m(row);
    }
    // Reading only: the function that reaches a member takes the row as it is written to.
    template <class M>
    static const auto& at(const Row& row, const M& m) {
        return at(const_cast<Row&>(row), m);  // NOLINT(cppcoreguidelines-pro-type-const-cast): read, not written
    }
    static void bindColumn(Statement& st, const QString& param, const Column& c, const Row& row) {
        std::visit([&](const auto& m) { row_value::bind(st, param, at(row, m)); }, c.member);
    }
    const Column& find(const QString& name) const {
        for (const Column& c : columns_)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c;
        throwRowBindingError(QStringLiteral("La fila no tiene la columna \"%1\".").arg(name));
    }

    std::vector<Column> columns_;
};

}  // namespace db
