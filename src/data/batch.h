#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "data/money.h"

namespace db {

class Statement;

// One column of a batch: the name the row's statement uses (":name") and its SQL type as a
// variable of the block declares it ("varchar(11)", "numeric(18,4)", "integer").
struct BatchColumn {
    QString name;
    QString type;
};

using BatchValue = std::variant<std::monostate, QString, qint64, Money, QDate>;  // monostate: null

// Runs one statement for many rows of parameters as few requests: each request is a
// prepared EXECUTE BLOCK holding the statement once per row, its values passed as
// parameters (never written into the text). A full block is sent as soon as its rows are
// there; finish() sends the rest. Firebird 3 allows 255 contexts in one request and a 64 KB
// message, which bound the rows of a block.
class Batch {
public:
    // Rows a block holds at most: an insert takes one context a row.
    static constexpr int kRowsPerBlock = 250;
    static constexpr int kMaxContexts = 255;
    static constexpr int kMaxMessageBytes = 65535;

    // rowStatement names the columns as ":name"; contextsPerRow is how many contexts it takes
    // (an insert one, an update or a delete two: the table read and the record written).
    // The rows of a block are reduced to what both limits allow for the declared types.
    Batch(Statement& st, std::vector<BatchColumn> columns, QString rowStatement, int rowsPerBlock = kRowsPerBlock,
          int contextsPerRow = 1);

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
    std::vector<BatchColumn> columns_;
    QString rowStatement_;
    int rowsPerBlock_;
    QString fullBlock_;
    std::vector<std::vector<BatchValue>> pending_;
    int requests_ = 0;
};

// Bytes a value of this declared type takes in a request's message (with its null flag),
// as the data layer binds it; texts count four bytes a character (UTF-8).
int batchMessageBytes(const QString& type);

}  // namespace db
