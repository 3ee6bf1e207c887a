#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "data/execute_block.h"
#include "data/money.h"

namespace db {

class Statement;

// One column of a batch: a per-row value of its block.
using BatchColumn = BlockColumn;

using BatchValue = std::variant<std::monostate, QString, qint64, Money, QDate>;  // monostate: null

// Runs one statement for many rows of parameters as few requests: each request is a
// prepared EXECUTE BLOCK holding the statement once per row, its values passed as
// parameters (never written into the text). A full block is sent as soon as its rows are
// there; finish() sends the rest. Firebird 3 allows 255 contexts in one request and a 64 KB
// message, which bound the rows of a block.
class Batch {
public:
    // Rows a block holds unless asked otherwise: a larger block saves few requests more and
    // costs the server more to prepare than it saves (measured: 250 rows prepare in about
    // 160 ms, 50 in about 15).
    static constexpr int kRowsPerBlock = 100;
    static constexpr int kMaxContexts = 255;
    static constexpr int kMaxMessageBytes = 65535;

    // rowStatement names the columns as ":name"; contextsPerRow is how many contexts it takes
    // (an insert one, an update or a delete two: the table read and the record written).
    // The rows of a block are reduced to what both limits allow for the declared types.
    Batch(Statement& st, std::vector<BatchColumn> columns, const QString& rowStatement,
          int rowsPerBlock = kRowsPerBlock, int contextsPerRow = 1);

    // One row: a value for each column, in the columns' order.
    void add(std::vector<BatchValue> row);
    // Sends the rows not yet sent.
    void finish();

    int rowsPerBlock() const { return rowsPerBlock_; }
    int requests() const { return requests_; }  // requests sent so far

    // The text of a block of the given rows (for tests and for reading).
    QString blockSql(int rows) const;

private:
    void send();

    Statement& st_;
    ExecuteBlock block_;
    int rowsPerBlock_;
    QString fullBlock_;
    std::vector<std::vector<BatchValue>> pending_;
    int requests_ = 0;
};

// Bytes a value of this declared type takes in a request's message (with its null flag),
// as the data layer binds it; texts count four bytes a character (UTF-8).
int batchMessageBytes(const QString& type);

}  // namespace db
