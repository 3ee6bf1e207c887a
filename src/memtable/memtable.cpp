/*
 * An in-memory table offered to Qt views as a QAbstractTableModel: a fixed list of typed fields,
 * rows of QVariant values, a current row and a Browse, Edit or Insert state. Each stored value
 * goes through convert(), which coerces it to the field's type and shortens or refuses it. A view
 * writes through setData, which moves the cursor to the row, enters edit and stores the value.
 * Moving to another row or appending first posts the current row; deleting another row does too,
 * while deleting the current row drops its edit. Posting runs beforePost, which may throw to keep
 * the row in edit. disableControls and enableControls nest a counter that silences model signals
 * and ends with a single reset.
 */
#include "memtable/memtable.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "data/dates.h"
#include "data/money.h"

namespace memtable {

QString formatFloat(const QString& format, db::Decimal value) { return db::textoImporte(value, format); }

namespace {

// A currency cell read as text (asString, a QVariant's toString) is its plain decimal.
void registrarDecimal() {
    static const bool hecho = QMetaType::registerConverter<db::Decimal, QString>(&db::Decimal::toPlainString);
    Q_UNUSED(hecho);
}

// What a currency cell takes: an exact amount (Decimal, Money), an integer, typed text, or a
// number written in code (a double read as the decimal of its shortest text).
db::Decimal aDecimal(const QVariant& v) {
    // Decimal and Money are user types, so they are tested before the switch on built-in types. A
    // Bool gives 0 or 1. Anything else is parsed as text, and a parse failure becomes
    // invalid_argument in convert.
    if (v.userType() == qMetaTypeId<db::Decimal>()) return v.value<db::Decimal>();
    if (v.userType() == qMetaTypeId<db::Money>()) return db::Decimal(v.value<db::Money>());
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            return db::Decimal::fromInt(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return db::Decimal::fromDouble(v.toDouble());
        default:
            return db::Decimal::parse(v.toString());
    }
}

}  // namespace

MemTable::MemTable(std::vector<FieldDef> fields, QObject* parent)
    : QAbstractTableModel(parent), fields_(std::move(fields)) {
    registrarDecimal();
}

MemTable::~MemTable() = default;

int MemTable::fieldIndex(const QString& name) const {
    // Case-insensitive; the first match wins; -1 when no field has that name.
    for (int i = 0; i < int(fields_.size()); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int MemTable::fieldByName(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw std::out_of_range(("No existe el campo " + name).toStdString());
    return i;
}

void MemTable::setFieldTitle(int field, const QString& title, Qt::Alignment alignment) {
    // at() throws for a bad field number. While controls are disabled no header signal is sent;
    // the reset in enableControls covers it.
    fields_.at(field).title = title;
    fields_.at(field).titleAlignment = alignment;
    if (!disabled_) emit headerDataChanged(Qt::Horizontal, field, field);
}

// The value of each cell in a new row and of any null write: empty text, 0, a zero Decimal, false
// or a null date.
QVariant MemTable::emptyValue(int field) const {
    switch (fields_[field].type) {
        case FieldType::Text:
            return QString();
        case FieldType::Integer:
        case FieldType::SmallInt:
            return 0;
        case FieldType::Currency:
            return QVariant::fromValue(db::Decimal());
        case FieldType::Boolean:
            return false;
        case FieldType::Date:
            return QDate();
    }
    return {};
}

QVariant MemTable::convert(int field, const QVariant& v) const {
    const FieldDef& f = fields_[field];
    // Null or invalid input becomes the field's empty value, so clearing a cell never throws.
    if (!v.isValid() || v.isNull()) return emptyValue(field);
    switch (f.type) {
        case FieldType::Text: {
            QString s = v.toString();
            // Text longer than a positive size is cut; with size 5, "abcdefg" stores "abcde".
            if (f.size > 0 && s.size() > f.size) s.truncate(f.size);
            return s;
        }
        case FieldType::Integer:
        case FieldType::SmallInt: {
            bool ok = false;
            // A number typed into an integer cell's numeric editor comes as a Decimal.
            const qlonglong n =
                v.userType() == qMetaTypeId<db::Decimal>()
                    ? (ok = true, v.value<db::Decimal>().roundHalfAwayFromZero(0).units() / db::Money::kScale)
                    : v.toLongLong(&ok);
            if (!ok) throw std::invalid_argument(("Valor no valido para el campo " + f.name).toStdString());
            // SmallInt holds -32768 to 32767 and Integer the 32-bit range; 40000 written to a
            // SmallInt throws out_of_range.
            const qlonglong lo =
                f.type == FieldType::SmallInt ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
            const qlonglong hi =
                f.type == FieldType::SmallInt ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
            if (n < lo || n > hi)
                throw std::out_of_range(("Valor fuera de rango para el campo " + f.name).toStdString());
            return int(n);
        }
        case FieldType::Currency:
            // Any exception from the conversion is reported as invalid_argument naming the field.
            try {
                return QVariant::fromValue(aDecimal(v));
            } catch (const std::exception&) {
                throw std::invalid_argument(("Valor no valido para el campo " + f.name).toStdString());
            }
        case FieldType::Boolean:
            // Qt::Checked is 2, so both a view's check state and a plain 1 mean true; 0,
            // Qt::PartiallyChecked or 5 mean false.
            if (v.typeId() == QMetaType::Int) return v.toInt() == Qt::Checked || v.toInt() == 1;
            return v.toBool();
        case FieldType::Date:
            return v.toDate();
    }
    return v;
}

int MemTable::append() {
    // The current row is posted first; if beforePost throws, no row is added.
    post();
    const int row = int(rows_.size());
    std::vector<QVariant> values;
    values.reserve(fields_.size());
    for (int f = 0; f < fieldCount(); ++f) values.push_back(emptyValue(f));
    if (disabled_) {
        rows_.push_back(std::move(values));
        // While controls are disabled, views are not told; the flag records that rows changed.
        structureChanged_ = true;
    } else {
        beginInsertRows(QModelIndex(), row, row);
        rows_.push_back(std::move(values));
        endInsertRows();
    }
    // The cursor moves to the new row and the table enters Insert.
    recNo_ = row;
    state_ = State::Insert;
    if (!disabled_) emit currentRowChanged(recNo_);
    return row;
}

void MemTable::deleteRow(int row) {
    if (row < 0 || row >= recordCount()) return;
    // Deleting the current row drops its pending edit without calling beforePost; deleting any
    // other row posts the current one first.
    if (row == recNo_)
        state_ = State::Browse;  // a deleted row is not posted
    else
        post();
    if (disabled_) {
        rows_.erase(rows_.begin() + row);
        structureChanged_ = true;
    } else {
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    // The cursor is held within the rows; after the last row goes it is -1.
    if (recNo_ >= recordCount()) recNo_ = recordCount() - 1;
    if (!disabled_) emit currentRowChanged(recNo_);
}

void MemTable::clear() {
    // Pending edits are dropped without posting.
    state_ = State::Browse;
    if (disabled_) {
        rows_.clear();
        structureChanged_ = true;
    } else {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    recNo_ = -1;
    if (!disabled_) emit currentRowChanged(recNo_);
}

void MemTable::setRecNo(int row) {
    if (rows_.empty()) return;
    // Out-of-range rows are clamped: with 10 rows, 15 becomes 9 and -3 becomes 0. An empty table
    // ignores the call, and staying on the same row posts nothing.
    row = std::clamp(row, 0, recordCount() - 1);
    if (row == recNo_) return;
    post();
    recNo_ = row;
    if (!disabled_) emit currentRowChanged(recNo_);
}

void MemTable::edit() {
    if (recNo_ < 0) return;
    // A row in Insert stays in Insert.
    if (state_ == State::Browse) state_ = State::Edit;
}

void MemTable::post() {
    // posting_ stops a nested post, for example when beforePost moves the cursor.
    if (state_ == State::Browse || posting_) return;
    posting_ = true;
    try {
        if (beforePost && recNo_ >= 0) beforePost(recNo_);
    } catch (...) {
        // posting_ is cleared so that the next post runs beforePost again.
        posting_ = false;
        throw;  // the row stays in edit, as a failed post leaves a data set
    }
    posting_ = false;
    state_ = State::Browse;
}

void MemTable::cellChanged(int row, int field) {
    if (disabled_) return;
    const QModelIndex i = index(row, field);
    emit dataChanged(i, i);
}

void MemTable::setValue(int row, int field, const QVariant& v) {
    // at() throws for a bad row or field, and convert may throw; neither is caught here.
    QVariant& cell = rows_.at(row).at(field);
    QVariant converted = convert(field, v);
    // Both the value and its type must match for the write to be skipped, so a repeated write
    // sends no dataChanged.
    if (cell == converted && cell.typeId() == converted.typeId()) return;
    cell = std::move(converted);
    cellChanged(row, field);
}

QString MemTable::asString(int row, int field) const {
    const QVariant& v = value(row, field);
    // Booleans read as "True" or "False", day-zero dates as empty text, other dates in ISO form.
    if (fields_[field].type == FieldType::Boolean) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (fields_[field].type == FieldType::Date)
        return db::isDayZero(v.toDate()) ? QString() : v.toDate().toString(Qt::ISODate);
    if (fields_[field].type == FieldType::Currency) return v.value<db::Decimal>().toPlainString();
    return v.toString();
}
qint64 MemTable::asInteger(int row, int field) const { return value(row, field).toLongLong(); }
db::Decimal MemTable::asCurrency(int row, int field) const { return value(row, field).value<db::Decimal>(); }
bool MemTable::asBoolean(int row, int field) const { return value(row, field).toBool(); }
QDate MemTable::asDate(int row, int field) const { return value(row, field).toDate(); }

QVariant MemTable::field(const QString& name) const {
    // Reads the current row; throws when the table is empty or the name is unknown.
    if (recNo_ < 0) throw std::out_of_range("La tabla esta vacia");
    return value(recNo_, fieldByName(name));
}

QString MemTable::displayText(int row, int field) const {
    const FieldDef& f = fields_[field];
    const QVariant& v = value(row, field);
    switch (f.type) {
        case FieldType::Boolean:
            // Boolean cells show no text, only their check box.
            return QString();
        case FieldType::Date: {
            const QDate d = v.toDate();
            if (db::isDayZero(d)) return QString();
            // Without a display format, dates use the locale's short form.
            return f.displayFormat.isEmpty() ? QLocale().toString(d, QLocale::ShortFormat)
                                             : d.toString(f.displayFormat);
        }
        case FieldType::Currency:
            return formatFloat(f.displayFormat, v.value<db::Decimal>());
        case FieldType::Integer:
        case FieldType::SmallInt:
            return f.displayFormat.isEmpty() ? v.toString()
                                             : formatFloat(f.displayFormat, db::Decimal::fromInt(v.toLongLong()));
        case FieldType::Text:
            return v.toString();
    }
    return v.toString();
}

// Calls nest; each one needs its own enableControls.
void MemTable::disableControls() { ++disabled_; }

void MemTable::enableControls() {
    // Extra calls at zero are ignored; only the outermost call goes on.
    if (disabled_ == 0 || --disabled_ > 0) return;
    // One reset tells every view about whatever happened meanwhile; cheaper than a
    // signal per row and exact whatever the changes were.
    beginResetModel();
    endResetModel();
    structureChanged_ = false;
    // Views learn the final cursor once, after the reset.
    emit currentRowChanged(recNo_);
}

// A flat table: any valid parent has no rows or columns.
int MemTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : recordCount(); }
int MemTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fieldCount(); }

QVariant MemTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= recordCount() || index.column() >= fieldCount()) return {};
    const FieldDef& f = fields_[index.column()];
    switch (role) {
        case Qt::DisplayRole:
            return displayText(index.row(), index.column());
        case Qt::EditRole:
            // The edit role gives the stored value, not the display text.
            return value(index.row(), index.column());
        case Qt::CheckStateRole:
            if (f.type == FieldType::Boolean)
                return asBoolean(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (f.type == FieldType::Currency || f.type == FieldType::Integer || f.type == FieldType::SmallInt)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

bool MemTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= recordCount()) return false;
    const FieldDef& f = fields_[index.column()];
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (f.type != FieldType::Boolean) return false;
        // Only Boolean fields accept a check state, stored as true only for Qt::Checked.
        v = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    QVariant converted;
    try {
        // The value is converted before the cursor moves, so a refused value neither posts nor
        // moves the cursor.
        converted = convert(index.column(), v);
    } catch (const std::exception&) {
        return false;  // a value the field cannot hold is refused, the cell keeps its value
    }
    setRecNo(index.row());
    edit();
    setValue(index.row(), index.column(), converted);
    return true;
}

Qt::ItemFlags MemTable::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Boolean cells are checked, not edited; every other field is editable.
    if (fields_[index.column()].type == FieldType::Boolean)
        fl |= Qt::ItemIsUserCheckable;
    else
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant MemTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and unknown sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= fieldCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const FieldDef& f = fields_[section];
    // A field without a title shows its name.
    if (role == Qt::DisplayRole) return f.title.isEmpty() ? f.name : f.title;
    if (role == Qt::TextAlignmentRole) return int(f.titleAlignment);
    return {};
}

}  // namespace memtable
