#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>
#include "data/money.h"

namespace db {

class Database;
class Transaction;

// One column of the current row, read with the conversions every window relies on:
// null reads as 0, as "" or as day zero; a text read as an integer converts as a decimal number;
// fixed-length text comes without its trailing blanks.
class Field {
public:
    Field() = default;
    explicit Field(QVariant v) : v_(std::move(v)) {}
    bool isNull() const { return v_.isNull(); }
    QString asString() const;
    qint64 asInteger() const;  // throws DbError when a text is not a number
    Money asMoney() const;
    QDate asDate() const;  // day zero for null
    QDateTime asDateTime() const;
    const QVariant& value() const { return v_; }

private:
    QVariant v_;
};

// A SQL statement on a connection and a transaction. The text is built from lines and is
// prepared again whenever it changes. Parameters are written ":name" and set by name; the
// same name used twice binds both places. Executing on an inactive transaction starts it.
// A select fetches its first row at once: recordCount() is then 1 or 0.
class Statement {
public:
    Statement(Database& db, Transaction& tr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Transaction& transaction() const { return tr_; }

    // Text
    void clear();                      // closes and empties the text
    void add(const QString& line);     // appends one line (joined with '\n')
    void setSql(const QString& text);  // clear() + add()
    QString sql() const { return lines_.join('\n'); }

    // Parameters, by name (case-insensitive, without the colon), set after the text: a name that
    // the text does not hold raises DbError. A parameter left unset is null.
    void setString(const QString& name, const QString& value);
    void setInteger(const QString& name, qint64 value);
    void setMoney(const QString& name, Money value);
    void setDouble(const QString& name, double value);
    void setDate(const QString& name, const QDate& value);
    void setDateTime(const QString& name, const QDateTime& value);
    void setNull(const QString& name);
    QStringList paramNames() const;  // distinct names in order of first use

    void prepare();  // done by execute() when needed
    // Prepares the text and tells whether the engine takes it for a select without FOR UPDATE
    // or WITH LOCK. A selectable EXECUTE BLOCK is one too: this is not the whole of a check.
    bool isPlainSelect();
    void execute();       // throws DbError
    void close();         // closes an open cursor; keeps text and parameters
    bool isOpen() const;  // a select's cursor is open

    int recordCount() const { return recordCount_; }
    bool eof() const { return eof_; }
    void next();  // fetches the next row; sets eof() at the end
    int fieldCount() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    Field field(const QString& name) const;  // throws DbError for an unknown name
    Field field(int index) const;

    // Rows changed by the last insert, update or delete. Asked of the server only when
    // called: over the network each question is a round trip.
    int rowsAffected() const;

private:
    friend class Transaction;
    struct Impl;
    void fetch();
    void releaseCursor();
    void unprepare();
    void trDestroyed() { trAlive_ = false; }
    void ensurePrepared();
    void setParam(const QString& name, const QVariant& value, int kind);

    Database& db_;
    Transaction& tr_;
    QStringList lines_;
    std::unique_ptr<Impl> d_;
    int recordCount_ = 0;
    bool eof_ = true;
    mutable int rowsAffected_ = -1;  // -1: not asked yet
    bool trAlive_ = true;
};

// Turns ":name" parameters into "?" markers. Quoted strings, quoted identifiers, and
// "--" or "/* */" comments are copied unchanged. names[i] is the name of the i-th marker.
struct ParsedSql {
    QString sql;
    QStringList names;
};
ParsedSql parseNamedParameters(const QString& text);

// Walks a statement's text as parseNamedParameters reads it: each stretch between ":name"
// parameters goes to plain (quotes and comments inside it unchanged), each parameter's name,
// lower-cased and without the colon, to parameter, in the order of the text.
void splitNamedParameters(const QString& text, const std::function<void(QStringView)>& plain,
                          const std::function<void(const QString&)>& parameter);

}  // namespace db
