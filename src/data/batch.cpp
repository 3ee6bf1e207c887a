#include "data/batch.h"

#include <QRegularExpression>
#include <algorithm>

#include "data/dberror.h"
#include "data/statement.h"

namespace db {

namespace {

QString variable(const QString& column, int row) { return column + QLatin1Char('_') + QString::number(row); }

// The row statement with each ":name" turned into the block's variable of that row, written
// as a quoted identifier so that the statement's own parameter parsing leaves it alone.
QString rowText(const QString& rowStatement, const QStringList& names, int row) {
    QString out;
    const int n = int(rowStatement.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    int i = 0;
    while (i < n) {
        const QChar c = rowStatement[i];
        if (c == '\'' || c == '"') {
            const int end = rowStatement.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end + 1;
            out += QStringView(rowStatement).mid(i, stop - i);
            i = stop;
        } else if (c == ':' && i + 1 < n && isNameChar(rowStatement[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(rowStatement[j])) ++j;
            const QString name = rowStatement.mid(i + 1, j - i - 1).toLower();
            if (!names.contains(name))
                throw DbError(QStringLiteral("El parámetro \"%1\" no es una columna del lote.").arg(name));
            out += QStringLiteral(":\"%1\"").arg(variable(name, row));
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

int batchMessageBytes(const QString& type) {
    static const QRegularExpression text(QStringLiteral("^\\s*(var)?char\\s*\\(\\s*(\\d+)\\s*\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = text.match(type);
    // Length word, null flag and alignment around the value.
    if (m.hasMatch()) return 4 * m.captured(2).toInt() + 12;
    return 16;
}

Batch::Batch(Statement& st, std::vector<BatchColumn> columns, QString rowStatement, int rowsPerBlock, int contextsPerRow)
    : st_(st), columns_(std::move(columns)), rowStatement_(std::move(rowStatement)) {
    for (BatchColumn& c : columns_) c.name = c.name.toLower();
    int rowBytes = 0;
    for (const BatchColumn& c : columns_) rowBytes += batchMessageBytes(c.type);
    // One context is the block's own.
    const int byContexts = (kMaxContexts - 1) / std::max(1, contextsPerRow);
    const int byMessage = kMaxMessageBytes / std::max(1, rowBytes);
    rowsPerBlock_ = std::max(1, std::min({rowsPerBlock, byContexts, byMessage}));
    pending_.reserve(size_t(rowsPerBlock_));
}

QString Batch::blockSql(int rows) const {
    QStringList names;
    for (const BatchColumn& c : columns_) names << c.name;
    QStringList declarations;
    QString body;
    for (int r = 0; r < rows; ++r) {
        for (const BatchColumn& c : columns_)
            declarations << QStringLiteral("\"%1\" %2 = :%1").arg(variable(c.name, r), c.type);
        body += QStringLiteral("  ") + rowText(rowStatement_, names, r) + QStringLiteral(";\n");
    }
    return QStringLiteral("execute block (") + declarations.join(QStringLiteral(", ")) + QStringLiteral(")\nas\nbegin\n") +
           body + QStringLiteral("end");
}

void Batch::add(std::vector<BatchValue> row) {
    if (row.size() != columns_.size())
        throw DbError(QStringLiteral("La fila del lote tiene %1 valores y el lote %2 columnas.")
                          .arg(row.size())
                          .arg(columns_.size()));
    pending_.push_back(std::move(row));
    if (int(pending_.size()) == rowsPerBlock_) send();
}

void Batch::finish() {
    if (!pending_.empty()) send();
}

void Batch::send() {
    const int rows = int(pending_.size());
    if (rows == rowsPerBlock_ && fullBlock_.isEmpty()) fullBlock_ = blockSql(rows);
    const QString text = rows == rowsPerBlock_ ? fullBlock_ : blockSql(rows);
    // The same text keeps the prepared block: only the first full block and the last one
    // are prepared.
    if (st_.sql() != text) st_.setSql(text);
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns_.size(); ++c) {
            const QString name = variable(columns_[c].name, r);
            const BatchValue& v = pending_[size_t(r)][c];
            if (const auto* s = std::get_if<QString>(&v)) st_.setString(name, *s);
            else if (const auto* i = std::get_if<qint64>(&v)) st_.setInteger(name, *i);
            else if (const auto* m = std::get_if<Money>(&v)) st_.setMoney(name, *m);
            else if (const auto* d = std::get_if<QDate>(&v)) st_.setDate(name, *d);
            else st_.setNull(name);
        }
    }
    st_.execute();
    ++requests_;
    pending_.clear();
}

}  // namespace db
