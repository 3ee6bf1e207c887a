/*
 * Builds the text of an EXECUTE BLOCK from two column lists and one row statement. The constructor
 * lowercases every column name, rejects duplicates, then cuts the statement at each ":name"
 * reference into pieces that each record the column following their text. sql() replays those
 * pieces once per row, putting a quoted block variable where each reference stood, and declares
 * every variable in the block's header. pieces_ is fixed after construction, so one object can
 * build blocks of any size.
 */
#include "data/execute_block.h"

#include <QStringList>

#include "data/dberror.h"
#include "data/statement.h"

namespace db {

namespace {

// A variable of the block inside its body: a quoted identifier, so that the statement's own
// parameter parsing (":name" unquoted) finds only the block's header.
QString variable(const QString& name) { return QStringLiteral(":\"%1\"").arg(name); }

// A header entry: the quoted variable, its type and its value taken from the unquoted parameter of
// the same name; "qty_0" with "integer" gives "\"qty_0\" integer = :qty_0".
QString declaration(const QString& name, const QString& type) {
    return QStringLiteral("\"%1\" %2 = :%1").arg(name, type);
}

// Linear search that returns -1 when the name is absent; names on both sides are lowercase by
// then.
int indexOf(const std::vector<BlockColumn>& columns, const QString& name) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return int(i);
    return -1;
}

}  // namespace

ExecuteBlock::ExecuteBlock(std::vector<BlockColumn> common, std::vector<BlockColumn> perRow,
                           const QString& rowStatement)
    : common_(std::move(common)), perRow_(std::move(perRow)) {
    // One list covers both vectors, so a name given as common and as per-row also throws.
    QStringList seen;
    for (std::vector<BlockColumn>* columns : {&common_, &perRow_}) {
        for (BlockColumn& c : *columns) {
            c.name = c.name.toLower();
            if (seen.contains(c.name))
                throw DbError(QStringLiteral("La columna \"%1\" figura dos veces en el lote.").arg(c.name));
            seen << c.name;
        }
    }
    // Starts with an empty piece; each reference closes the current piece and opens a new one, so
    // the last piece holds the trailing text with column -1.
    pieces_.emplace_back();
    splitNamedParameters(
        rowStatement, [this](QStringView text) { pieces_.back().text += text; },
        [this](const QString& name) {
            Piece& p = pieces_.back();
            // A per-row column is looked up first, and common is set only when that lookup misses.
            p.column = indexOf(perRow_, name);
            if (p.column < 0) {
                p.column = indexOf(common_, name);
                p.common = true;
            }
            if (p.column < 0)
                throw DbError(QStringLiteral("El parámetro \"%1\" no es una columna del lote.").arg(name));
            pieces_.emplace_back();
        });
}

QString ExecuteBlock::sql(int rows) const {
    QStringList declarations;
    for (const BlockColumn& c : common_) declarations << declaration(c.name, c.type);
    QString body;
    // Per-row declarations follow the common ones row by row: with perRow {qty} and rows 2 the
    // header is the common entries, then qty_0, then qty_1. With rows 0 the body is empty.
    for (int r = 0; r < rows; ++r) {
        for (const BlockColumn& c : perRow_) declarations << declaration(rowParameter(c.name, r), c.type);
        body += QStringLiteral("  ");
        for (const Piece& p : pieces_) {
            body += p.text;
            if (p.column < 0) continue;
            body += p.common ? variable(common_[size_t(p.column)].name)
                             : variable(rowParameter(perRow_[size_t(p.column)].name, r));
        }
        body += QStringLiteral(";\n");
    }
    return QStringLiteral("execute block (") + declarations.join(QStringLiteral(", ")) +
           QStringLiteral(")\nas\nbegin\n") + body + QStringLiteral("end");
}

}  // namespace db
