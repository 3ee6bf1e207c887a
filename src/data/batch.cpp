/*
 * Sizes and sends the blocks of a Batch. The constructor bounds the rows of a block by the context
 * and message limits, add() queues rows and sends a block once it is full, and send() binds every
 * queued value to its row parameter and executes. The full block's text is built once and kept, so
 * consecutive full blocks share one prepared statement.
 */
#include "data/batch.h"

#include <QRegularExpression>
#include <algorithm>

#include "data/dberror.h"
#include "data/statement.h"

namespace db {

int batchMessageBytes(const QString& type) {
    static const QRegularExpression text(QStringLiteral("^\\s*(var)?char\\s*\\(\\s*(\\d+)\\s*\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = text.match(type);
    // Length word, null flag and alignment around the value.
    if (m.hasMatch()) return 4 * m.captured(2).toInt() + 12;
    return 16;
}

Batch::Batch(Statement& st, std::vector<BatchColumn> columns, const QString& rowStatement, int rowsPerBlock,
             int contextsPerRow)
    : st_(st), block_({}, std::move(columns), rowStatement) {
    int rowBytes = 0;
    for (const BatchColumn& c : block_.perRow()) rowBytes += batchMessageBytes(c.type);
    // One context is the block's own.
    const int byContexts = (kMaxContexts - 1) / std::max(1, contextsPerRow);
    const int byMessage = kMaxMessageBytes / std::max(1, rowBytes);
    // Example: columns of 172, 16 and 16 bytes with contextsPerRow 2 give byContexts 254/2 = 127
    // and byMessage 65535/204 = 321, so the default 100 is kept; a requested 0 still becomes 1.
    rowsPerBlock_ = std::max(1, std::min({rowsPerBlock, byContexts, byMessage}));
    pending_.reserve(size_t(rowsPerBlock_));
}

QString Batch::blockSql(int rows) const { return block_.sql(rows); }

void Batch::add(std::vector<BatchValue> row) {
    const std::vector<BatchColumn>& columns = block_.perRow();
    // A row of the wrong size is refused before it is queued, so the rows already pending stay as
    // they were.
    if (row.size() != columns.size())
        throw DbError(QStringLiteral("La fila del lote tiene %1 valores y el lote %2 columnas.")
                          .arg(row.size())
                          .arg(columns.size()));
    pending_.push_back(std::move(row));
    if (int(pending_.size()) == rowsPerBlock_) send();
}

void Batch::finish() {
    if (!pending_.empty()) send();
}

void Batch::send() {
    const int rows = int(pending_.size());
    if (rows == rowsPerBlock_ && fullBlock_.isEmpty()) fullBlock_ = blockSql(rows);
    // A last block shorter than rowsPerBlock_ gets its own text, built each time it is sent.
    const QString text = rows == rowsPerBlock_ ? fullBlock_ : blockSql(rows);
    // The same text keeps the prepared block: only the first full block and the last one
    // are prepared.
    if (st_.sql() != text) st_.setSql(text);
    const std::vector<BatchColumn>& columns = block_.perRow();
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString name = ExecuteBlock::rowParameter(columns[c].name, r);
            // Parameters are named per column and row through ExecuteBlock::rowParameter;
            // monostate, the null alternative, falls through to setNull.
            const BatchValue& v = pending_[size_t(r)][c];
            if (const auto* s = std::get_if<QString>(&v))
                st_.setString(name, *s);
            else if (const auto* i = std::get_if<qint64>(&v))
                st_.setInteger(name, *i);
            else if (const auto* m = std::get_if<Money>(&v))
                st_.setMoney(name, *m);
            else if (const auto* d = std::get_if<QDate>(&v))
                st_.setDate(name, *d);
            else
                st_.setNull(name);
        }
    }
    st_.execute();
    ++requests_;
    // The queue is cleared only after execute() returns; when it throws, the rows stay pending and
    // a later finish() sends them again.
    pending_.clear();
}

}  // namespace db
