/*
 * Wraps one Firebird statement. Its text with ":name" parameters is reparsed on each change,
 * prepared lazily in the owning transaction, and run with values set by parameter name. Setters
 * store a kind and a QVariant. execute builds an input message from those kinds, reusing it while
 * their signature holds. A select's rows are fetched one at a time into a QVariant vector that
 * Field reads by alias or index, with conversions. The call order is setSql or add, then the
 * setters, then execute, then field and next until eof, then close. Changing the text closes the
 * cursor and unprepares.
 */
#include "data/statement.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstring>

#include "data/database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/firebird_api.h"
#include "data/transaction.h"

namespace db {

using namespace Firebird;

namespace {

// Kinds of a bound value; PNull binds the parameter as NULL with the type the server declared for
// it.
enum ParamKind { PText, PInteger, PMoney, PDouble, PDate, PTimestamp, PNull };
constexpr unsigned kCharsetUtf8 = 4;

// A parameter that was never set reads as this default, so it is bound as NULL.
struct Param {
    int kind = PNull;
    QVariant value;
};

ISC_DATE encodeDate(const QDate& d) {
    return fbapi::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}

QDate decodeDate(ISC_DATE v) {
    unsigned y, m, d;
    fbapi::util()->decodeDate(v, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

// Firebird time fractions are ten-thousandths of a second, so dividing by 10 gives milliseconds.
QTime decodeTime(ISC_TIME v) {
    unsigned h, m, s, frac;
    fbapi::util()->decodeTime(v, &h, &m, &s, &frac);
    return QTime(int(h), int(m), int(s), int(frac / 10));
}

// Turns a scaled integer column into a value. Scale 0 stays an integer, scales of -4 and up become
// Money, whose units are ten-thousandths (the scale PMoney binds with), and finer scales become a
// double. Example: numeric(15,2) holding 1234 has scale -2, so the units are 1234 × 100 = 123400,
// the amount 12.34.
QVariant scaled(qint64 v, int scale) {
    if (scale == 0) return QVariant(v);
    if (scale >= -4) {
        qint64 units = v;
        for (int k = 0; k < 4 + scale; ++k) units *= 10;
        return QVariant::fromValue(Money::fromUnits(units));
    }
    // Only scales below -4 reach here: 1234 at scale -6 gives 0.001234 as a double.
    return QVariant(double(v) * std::pow(10.0, scale));
}

}  // namespace

struct Statement::Impl {
    ParsedSql parsed;
    QSet<QString> paramNames;  // parsed.names for the check of each setter: a batch sets thousands
    fbapi::Ref<IStatement> stmt;
    fbapi::Ref<IMessageMetadata> inMeta;
    fbapi::Ref<IMessageMetadata> outMeta;
    fbapi::Ref<IResultSet> rs;
    unsigned type = 0;
    std::vector<unsigned char> outBuf;
    QStringList names;
    QHash<QString, int> byName;       // exact alias
    QHash<QString, int> byLowerName;  // case-insensitive fallback
    std::vector<QVariant> row;
    QHash<QString, Param> params;
    // The input message of the last execution, kept while the kinds and text lengths of the
    // parameters stay the same: a statement run once per row would otherwise rebuild it each time.
    fbapi::Ref<IMessageMetadata> paramMeta;
    // Kind and byte length of each parameter in the message held by paramMeta; a change in either
    // rebuilds it.
    std::vector<std::pair<int, unsigned>> paramSignature;
    std::vector<unsigned char> inBuf;

    // Fills inBuf with the parameters' values; returns the input message (null without parameters).
    IMessageMetadata* bindParameters(fbapi::Status& st);

    // A select-for-update also opens a cursor.
    bool isSelect() const { return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd; }
};

// ---- Field ----

QString Field::asString() const {
    // A NULL reads as an empty QString.
    if (v_.isNull()) return QString();
    if (v_.userType() == qMetaTypeId<Money>()) return v_.value<Money>().toPlainString();
    switch (v_.typeId()) {
        case QMetaType::Double:
            // Up to 15 significant digits, so 0.1 reads as "0.1" rather than its full binary
            // expansion.
            return QString::number(v_.toDouble(), 'g', 15);
        case QMetaType::QDate:
            // Dates and timestamps come out day first, as dd/MM/yyyy.
            return v_.toDate().toString("dd/MM/yyyy");
        case QMetaType::QDateTime:
            return v_.toDateTime().toString("dd/MM/yyyy hh:mm:ss");
        default:
            return v_.toString();
    }
}

qint64 Field::asInteger() const {
    if (v_.isNull()) return 0;
    // An amount is rounded to the nearest integer through a double: 12.5 gives 13.
    if (v_.userType() == qMetaTypeId<Money>()) return qint64(std::llround(v_.value<Money>().toDouble()));
    switch (v_.typeId()) {
        // Text is tried as an integer, then as a decimal that is rounded: " 12.6 " gives 13.
        // Anything else raises DbError.
        case QMetaType::QString: {
            const QString t = v_.toString().trimmed();
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            if (ok) return n;
            const double d = t.toDouble(&ok);
            if (ok && std::isfinite(d)) return qint64(std::llround(d));
            throw DbError(QStringLiteral("\"%1\" no es un número entero válido.").arg(v_.toString()));
        }
        case QMetaType::Double:
            return qint64(std::llround(v_.toDouble()));
        case QMetaType::Bool:
            return v_.toBool() ? 1 : 0;
        default:
            return v_.toLongLong();
    }
}

Money Field::asMoney() const {
    if (v_.isNull()) return Money();
    if (v_.userType() == qMetaTypeId<Money>()) return v_.value<Money>();
    switch (v_.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return Money::fromInt(v_.toLongLong());
        case QMetaType::QString:
            try {
                return Money::parse(v_.toString());
            } catch (const std::invalid_argument&) {
                throw DbError(QStringLiteral("\"%1\" no es un importe válido.").arg(v_.toString()));
            }
        default:
            return Money::roundHalfEven(v_.toDouble());
    }
}

QDate Field::asDate() const {
    // NULL and invalid dates read as dayZero().
    if (v_.isNull()) return dayZero();
    // A timestamp gives only its date.
    if (v_.typeId() == QMetaType::QDateTime) return v_.toDateTime().date();
    const QDate d = v_.toDate();
    return d.isValid() ? d : dayZero();
}

QDateTime Field::asDateTime() const {
    // A NULL reads as day zero at midnight; a date reads as that day at midnight.
    if (v_.isNull()) return QDateTime(dayZero(), QTime(0, 0));
    if (v_.typeId() == QMetaType::QDate) return QDateTime(v_.toDate(), QTime(0, 0));
    return v_.toDateTime();
}

// ---- Statement ----

Statement::Statement(Database& db, Transaction& tr) : db_(db), tr_(tr), d_(std::make_unique<Impl>()) {
    // The transaction keeps a list of its statements; the destructor removes this one only while
    // trAlive_ says the transaction still exists.
    tr_.registerStatement(this);
}

Statement::~Statement() {
    releaseCursor();
    unprepare();
    if (trAlive_) tr_.unregisterStatement(this);
}

// Drops the text, parameter names and values, as well as the prepared statement and any open
// cursor.
void Statement::clear() {
    close();
    unprepare();
    lines_.clear();
    d_->parsed = ParsedSql();
    d_->paramNames.clear();
    d_->params.clear();
}

// Each appended line reparses the whole joined text, so parsed.names always matches sql(). The
// prepared statement is dropped and is prepared again on the next execute or prepare.
void Statement::add(const QString& line) {
    close();
    unprepare();
    lines_ << line;
    d_->parsed = parseNamedParameters(sql());
    d_->paramNames = QSet<QString>(d_->parsed.names.begin(), d_->parsed.names.end());
}

void Statement::setSql(const QString& text) {
    clear();
    add(text);
}

void Statement::setParam(const QString& name, const QVariant& value, int kind) {
    // A misspelt name would otherwise leave the real parameter null without a word.
    const QString key = name.toLower();
    // The name is lowercased for both this check and the stored key, so setString("Codigo") and
    // setString("codigo") set the same parameter.
    if (!d_->paramNames.contains(key))
        throw DbError(QStringLiteral("El parámetro \"%1\" no existe en la sentencia.").arg(name));
    d_->params.insert(key, Param{kind, value});
}

void Statement::setString(const QString& name, const QString& value) { setParam(name, value, PText); }
void Statement::setInteger(const QString& name, qint64 value) { setParam(name, value, PInteger); }
void Statement::setMoney(const QString& name, Money value) { setParam(name, QVariant::fromValue(value), PMoney); }
void Statement::setDouble(const QString& name, double value) { setParam(name, value, PDouble); }
void Statement::setDate(const QString& name, const QDate& value) {
    // An invalid date is bound as dayZero(), not as NULL.
    setParam(name, value.isValid() ? value : dayZero(), PDate);
}
void Statement::setDateTime(const QString& name, const QDateTime& value) {
    setParam(name, value.isValid() ? value : QDateTime(dayZero(), QTime(0, 0)), PTimestamp);
}
void Statement::setNull(const QString& name) { setParam(name, QVariant(), PNull); }

// parsed.names holds one entry per occurrence, so ":a ... :a" lists a only once here;
// RowBinding::bind counts these against its columns.
QStringList Statement::paramNames() const {
    QStringList out;
    for (const QString& n : d_->parsed.names)
        if (!out.contains(n)) out << n;
    return out;
}

// Besides freeing the statement, it drops both input messages, so the next execution rebuilds them
// from fresh metadata.
void Statement::unprepare() {
    releaseCursor();
    Database::Request request(db_);
    fbapi::endQuietly(d_->stmt, [](IStatement* s, fbapi::Status* st) { s->free(st); });
    d_->inMeta.reset();
    d_->paramMeta.reset();
    d_->paramSignature.clear();
    d_->outMeta.reset();
}

void Statement::ensurePrepared() {
    // A statement is prepared once; only clear, add, unprepare or the destructor drops it.
    if (d_->stmt) return;
    try {
        // Held by owners until everything is read, so that a failure part way gives it all back.
        Database::Request request(db_);
        fbapi::Status st;
        const QByteArray text = d_->parsed.sql.toUtf8();
        // Prepared in SQL dialect 3 with its metadata fetched along. Everything goes into locals
        // first and reaches d_ only once every call has succeeded.
        fbapi::Ref<IStatement> stmt(db_.attachment()->prepare(&st, tr_.handle(), 0, text.constData(), 3,
                                                              IStatement::PREPARE_PREFETCH_METADATA));
        const unsigned type = stmt->getType(&st);
        fbapi::Ref<IMessageMetadata> inMeta(stmt->getInputMetadata(&st));
        fbapi::Ref<IMessageMetadata> outMeta(stmt->getOutputMetadata(&st));
        const unsigned count = outMeta->getCount(&st);
        QStringList names;
        QHash<QString, int> byName, byLowerName;
        for (unsigned i = 0; i < count; ++i) {
            const QString alias = QString::fromUtf8(outMeta->getAlias(&st, i));
            names << alias;
            // With duplicate aliases, the first column wins in both maps.
            if (!byName.contains(alias)) byName.insert(alias, int(i));
            if (!byLowerName.contains(alias.toLower())) byLowerName.insert(alias.toLower(), int(i));
        }
        // One output buffer, sized from the metadata, is reused by every fetch.
        d_->outBuf.assign(outMeta->getMessageLength(&st), 0);
        d_->row.assign(count, QVariant());
        d_->names = std::move(names);
        d_->byName = std::move(byName);
        d_->byLowerName = std::move(byLowerName);
        d_->type = type;
        d_->inMeta = std::move(inMeta);
        d_->outMeta = std::move(outMeta);
        d_->stmt = std::move(stmt);
    } catch (const FbException& e) {
        db_.fail(e);
    }
}

void Statement::prepare() {
    // A statement whose transaction is gone, as trAlive_ tells, cannot be prepared; an inactive
    // transaction is started first.
    if (!trAlive_) throw DbError(QStringLiteral("La transacción de la sentencia ya no existe."));
    if (!tr_.active()) tr_.start();
    ensurePrepared();
}

bool Statement::isPlainSelect() {
    prepare();
    // Unlike isSelect, this does not count a select-for-update as plain.
    return d_->type == isc_info_sql_stmt_select;
}

void Statement::execute() {
    if (!trAlive_) throw DbError(QStringLiteral("La transacción de la sentencia ya no existe."));
    // Closing first means a second execute drops the cursor of the first.
    close();
    if (!tr_.active()) tr_.start();
    ensurePrepared();
    recordCount_ = 0;
    rowsAffected_ = 0;  // a select changes nothing
    // These are reset before the run, so a failure leaves the statement at eof with zero counts.
    eof_ = true;

    try {
        Database::Request request(db_);
        fbapi::Status st;
        IMessageMetadata* meta = d_->bindParameters(st);
        unsigned char* inBuf = meta ? d_->inBuf.data() : nullptr;
        if (d_->isSelect()) {
            d_->rs.reset(d_->stmt->openCursor(&st, tr_.handle(), meta, inBuf, d_->outMeta.get(), 0));
            fetch();
            // recordCount_ only tells whether a first row exists: 1 after a row was fetched,
            // otherwise 0.
            recordCount_ = eof_ ? 0 : 1;
        } else {
            tr_.wrote_ = true;
            // A statement with output columns, such as an executed procedure or one with
            // RETURNING, gets its single output row into outBuf.
            const bool hasOut = d_->outMeta->getCount(&st) > 0;
            d_->stmt->execute(&st, tr_.handle(), meta, inBuf, hasOut ? d_->outMeta.get() : nullptr,
                              hasOut ? d_->outBuf.data() : nullptr);
            // The count is asked for lazily in rowsAffected; -1 marks it as not yet asked.
            rowsAffected_ = -1;  // asked of the server only when wanted
        }
    } catch (const FbException& e) {
        db_.fail(e);
    }
}

IMessageMetadata* Statement::Impl::bindParameters(fbapi::Status& st) {
    const unsigned count = inMeta->getCount(&st);
    // Without input parameters, no message is built and execute passes null.
    if (count == 0) return nullptr;

    std::vector<Param> values(count);
    std::vector<QByteArray> texts(count);
    std::vector<std::pair<int, unsigned>> signature(count);
    for (unsigned i = 0; i < count; ++i) {
        // Input slots match occurrences in parsed.names by position, so a name used twice fills
        // two slots with the same value. A slot past the list, or a name never set, gets a PNull
        // Param.
        const QString name = i < unsigned(parsed.names.size()) ? parsed.names[int(i)] : QString();
        values[i] = params.value(name);
        unsigned length = 0;
        if (values[i].kind == PText) {
            texts[i] = values[i].value.toString().toUtf8();
            // At least the declared size, so that texts of different lengths share one message.
            const unsigned declaredType = inMeta->getType(&st, i) & ~1u;
            const unsigned declared =
                (declaredType == SQL_TEXT || declaredType == SQL_VARYING) ? inMeta->getLength(&st, i) : 0;
            // Example: with a declared length of 160, both "abc" and a 150-byte text give 160 and
            // reuse the message. A 200-byte text gives 200 and rebuilds it, and an empty text
            // still gets 1.
            length = std::max({declared, unsigned(texts[i].size()), 1u});
        }
        signature[i] = {values[i].kind, length};
    }

    // A new message is built only when the kinds or text lengths differ from the last execution;
    // the buffer is resized to it at that point.
    if (!paramMeta || signature != paramSignature) {
        paramMeta.reset();
        paramSignature.clear();
        fbapi::Ref<IMetadataBuilder> b(inMeta->getBuilder(&st));
        for (unsigned i = 0; i < count; ++i) {
            switch (signature[i].first) {
                case PText:
                    // The +1 sets the nullable bit, so every slot can carry NULL whatever the
                    // server declared. Texts are sent as UTF-8 varchar and left for the server to
                    // convert.
                    b->setType(&st, i, SQL_VARYING + 1);
                    b->setLength(&st, i, signature[i].second);
                    b->setCharSet(&st, i, kCharsetUtf8);
                    b->setScale(&st, i, 0);
                    b->setSubType(&st, i, 0);
                    break;
                case PInteger:
                    b->setType(&st, i, SQL_INT64 + 1);
                    b->setLength(&st, i, 8);
                    b->setScale(&st, i, 0);
                    b->setSubType(&st, i, 0);
                    break;
                case PMoney:
                    b->setType(&st, i, SQL_INT64 + 1);
                    b->setLength(&st, i, 8);
                    // Scale -4 makes the 64-bit integer exactly Money's units.
                    b->setScale(&st, i, -4);
                    b->setSubType(&st, i, 0);
                    break;
                case PDouble:
                    b->setType(&st, i, SQL_DOUBLE + 1);
                    b->setLength(&st, i, 8);
                    b->setScale(&st, i, 0);
                    b->setSubType(&st, i, 0);
                    break;
                case PDate:
                    b->setType(&st, i, SQL_TYPE_DATE + 1);
                    b->setLength(&st, i, 4);
                    b->setScale(&st, i, 0);
                    b->setSubType(&st, i, 0);
                    break;
                case PTimestamp:
                    b->setType(&st, i, SQL_TIMESTAMP + 1);
                    b->setLength(&st, i, 8);
                    b->setScale(&st, i, 0);
                    b->setSubType(&st, i, 0);
                    break;
                default:
                    // A NULL keeps the declared type, only made nullable; the null flag alone
                    // carries the value.
                    b->setType(&st, i, (inMeta->getType(&st, i) & ~1u) + 1);
                    break;
            }
        }
        paramMeta.reset(b->getMetadata(&st));
        paramSignature = signature;
        inBuf.assign(paramMeta->getMessageLength(&st), 0);
    }

    IMessageMetadata* meta = paramMeta.get();
    unsigned char* buf = inBuf.data();
    for (unsigned i = 0; i < count; ++i) {
        unsigned char* at = buf + meta->getOffset(&st, i);
        auto* nullFlag = reinterpret_cast<short*>(buf + meta->getNullOffset(&st, i));
        // The null flag is -1 for NULL and 0 otherwise; a NULL's data bytes are left as they were.
        const Param& p = values[i];
        *nullFlag = p.kind == PNull ? -1 : 0;
        switch (p.kind) {
            case PText: {
                // A varchar is a 2-byte length followed by the bytes; the slot was made at least
                // this long when the message was built.
                const auto len = static_cast<unsigned short>(texts[i].size());
                std::memcpy(at, &len, 2);
                std::memcpy(at + 2, texts[i].constData(), size_t(texts[i].size()));
                break;
            }
            case PInteger: {
                const qint64 v = p.value.toLongLong();
                std::memcpy(at, &v, 8);
                break;
            }
            case PMoney: {
                const qint64 v = p.value.value<Money>().units();
                std::memcpy(at, &v, 8);
                break;
            }
            case PDouble: {
                const double v = p.value.toDouble();
                std::memcpy(at, &v, 8);
                break;
            }
            case PDate: {
                const ISC_DATE v = encodeDate(p.value.toDate());
                std::memcpy(at, &v, 4);
                break;
            }
            case PTimestamp: {
                const QDateTime dt = p.value.toDateTime();
                ISC_TIMESTAMP ts;
                ts.timestamp_date = encodeDate(dt.date());
                const QTime t = dt.time();
                // Milliseconds times 10 give Firebird's ten-thousandths of a second.
                ts.timestamp_time = fbapi::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                              unsigned(t.second()), unsigned(t.msec()) * 10);
                std::memcpy(at, &ts, sizeof ts);
                break;
            }
            default:
                break;
        }
    }
    return meta;
}

void Statement::fetch() {
    if (!d_->rs) {
        eof_ = true;
        return;
    }
    try {
        Database::Request request(db_);
        fbapi::Status st;
        const int r = d_->rs->fetchNext(&st, d_->outBuf.data());
        if (r != IStatus::RESULT_OK) {
            eof_ = true;
            // At the end of a result where no row was ever read, the row is cleared so every field
            // reads NULL. After rows were read, the last row's values stay.
            if (recordCount_ == 0) std::fill(d_->row.begin(), d_->row.end(), QVariant());
            return;
        }
        eof_ = false;
        const unsigned count = d_->outMeta->getCount(&st);
        const unsigned char* buf = d_->outBuf.data();
        for (unsigned i = 0; i < count; ++i) {
            const short isNull = *reinterpret_cast<const short*>(buf + d_->outMeta->getNullOffset(&st, i));
            if (isNull) {
                d_->row[i] = QVariant();
                continue;
            }
            const unsigned char* at = buf + d_->outMeta->getOffset(&st, i);
            // The low bit only marks nullability, so it is cleared before the type is chosen.
            const unsigned type = d_->outMeta->getType(&st, i) & ~1u;
            const int scale = d_->outMeta->getScale(&st, i);
            QVariant v;
            switch (type) {
                case SQL_TEXT: {
                    // A CHAR value is padded with spaces to its full byte length; the trailing
                    // spaces are cut.
                    QString s =
                        QString::fromUtf8(reinterpret_cast<const char*>(at), int(d_->outMeta->getLength(&st, i)));
                    int end = int(s.size());
                    while (end > 0 && s[end - 1] == ' ') --end;
                    s.truncate(end);
                    v = s;
                    break;
                }
                case SQL_VARYING: {
                    unsigned short len;
                    std::memcpy(&len, at, 2);
                    v = QString::fromUtf8(reinterpret_cast<const char*>(at + 2), len);
                    break;
                }
                case SQL_SHORT: {
                    short x;
                    std::memcpy(&x, at, 2);
                    v = scaled(x, scale);
                    break;
                }
                case SQL_LONG: {
                    ISC_LONG x;
                    std::memcpy(&x, at, 4);
                    v = scaled(x, scale);
                    break;
                }
                case SQL_INT64: {
                    ISC_INT64 x;
                    std::memcpy(&x, at, 8);
                    v = scaled(x, scale);
                    break;
                }
                case SQL_FLOAT: {
                    float x;
                    std::memcpy(&x, at, 4);
                    v = double(x);
                    break;
                }
                case SQL_DOUBLE:
                case SQL_D_FLOAT: {
                    double x;
                    std::memcpy(&x, at, 8);
                    v = x;
                    break;
                }
                case SQL_TYPE_DATE: {
                    ISC_DATE x;
                    std::memcpy(&x, at, 4);
                    v = decodeDate(x);
                    break;
                }
                case SQL_TYPE_TIME: {
                    ISC_TIME x;
                    std::memcpy(&x, at, 4);
                    v = decodeTime(x);
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP x;
                    std::memcpy(&x, at, sizeof x);
                    v = QDateTime(decodeDate(x.timestamp_date), decodeTime(x.timestamp_time));
                    break;
                }
                case SQL_BOOLEAN:
                    // A boolean is one byte, and any nonzero byte is true.
                    v = bool(*at);
                    break;
                default:
                    v = QVariant();
                    break;  // blobs and arrays are not used by the program
            }
            d_->row[i] = v;
        }
    } catch (const FbException& e) {
        db_.fail(e);
    }
}

void Statement::next() {
    // After the end, next does nothing, so the row keeps its last values.
    if (eof_) return;
    fetch();
}

void Statement::releaseCursor() {
    if (!d_->rs) return;
    Database::Request request(db_);
    fbapi::endQuietly(d_->rs, [](IResultSet* rs, fbapi::Status* st) { rs->close(st); });
}

void Statement::close() {
    releaseCursor();
    eof_ = true;
}

bool Statement::isOpen() const { return bool(d_->rs); }

int Statement::rowsAffected() const {
    // The first call after a non-select asks the server and caches the count; a select's 0 is
    // returned as it was set. Without a prepared statement, the count stays 0.
    if (rowsAffected_ < 0) {
        rowsAffected_ = 0;
        if (d_->stmt) {
            try {
                Database::Request request(db_);
                fbapi::Status st;
                rowsAffected_ = int(d_->stmt->getAffectedRecords(&st));
            } catch (const FbException& e) {
                db_.fail(e);
            }
        }
    }
    return rowsAffected_;
}

int Statement::fieldCount() const { return int(d_->names.size()); }
QStringList Statement::fieldNames() const { return d_->names; }

bool Statement::hasField(const QString& name) const {
    return d_->byName.contains(name) || d_->byLowerName.contains(name.toLower());
}

Field Statement::field(const QString& name) const {
    // The exact alias is tried first, then the lowercased one: "Nombre" finds an alias "NOMBRE"
    // only through the fallback.
    int idx = d_->byName.value(name, -1);
    if (idx < 0) idx = d_->byLowerName.value(name.toLower(), -1);
    if (idx < 0) throw DbError(QStringLiteral("No se encontró el campo '%1'.").arg(name));
    return Field(d_->row[size_t(idx)]);
}

Field Statement::field(int index) const {
    // The index is checked against the row, which has one entry per output column.
    if (index < 0 || index >= int(d_->row.size())) throw DbError(QStringLiteral("Campo %1 fuera de rango.").arg(index));
    return Field(d_->row[size_t(index)]);
}

}  // namespace db
