#pragma once
#include <QString>
#include <vector>

namespace db {

// A value of a block: the name the row's statement uses (":name") and its SQL type as a
// variable of the block declares it ("varchar(11)", "numeric(18,4)", "integer").
struct BlockColumn {
    QString name;
    QString type;
};

// The text of an EXECUTE BLOCK that runs one statement for many rows, every value passed as
// a parameter of the block (never written into the text), so that a block of rows costs one
// request and a prepared block serves any rows of its size. The row's statement names its
// values ":name", as any statement does: a common column is one value the whole block
// shares (its parameter is "name"), a per-row column one value a row (row k's parameter is
// rowParameter("name", k)). Names are not case-sensitive; quotes and comments are left alone.
class ExecuteBlock {
public:
    // Throws DbError for a ":name" that is no column, or a name given twice.
    ExecuteBlock(std::vector<BlockColumn> common, std::vector<BlockColumn> perRow, const QString& rowStatement);

    // The block for the given rows: the common parameters, then each row's, declared as the
    // block's variables; then the row's statement once for each row, on that row's variables.
    QString sql(int rows) const;

    static QString rowParameter(const QString& name, int row) { return name + QLatin1Char('_') + QString::number(row); }

    const std::vector<BlockColumn>& common() const { return common_; }
    const std::vector<BlockColumn>& perRow() const { return perRow_; }

private:
    // The row's statement cut at its column references: text up to a reference, then the
    // column (an index into perRow_, or common_ when common is set; -1 after the last).
    struct Piece {
        QString text;
        int column = -1;
        bool common = false;
    };

    std::vector<BlockColumn> common_;
    std::vector<BlockColumn> perRow_;
    std::vector<Piece> pieces_;
};

}  // namespace db
