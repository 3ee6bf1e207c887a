#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

#include "data/decimal.h"

// In-memory tables: the lists and worksheets copy their rows from the database into one of
// these and show it in a grid (memtable/grid.h). A table has typed fields and a cursor with
// the browse / edit / insert states of a data set, so that a rule run "before post" sees a
// line exactly when the user leaves it or code posts it.
namespace memtable {

enum class FieldType {
    Text,      // QString, cut to the field's size when size > 0
    Integer,   // 32-bit integer
    SmallInt,  // 16-bit integer
    Currency,  // db::Decimal: amounts are kept unrounded and exact; only the display rounds
    Boolean,   // bool, shown as a check box
    Date,      // QDate; an invalid date or day zero (1899-12-30) is shown empty
};

struct FieldDef {
    // Everything after the name may be left out of a field list.
    FieldDef(QString fieldName, FieldType fieldType = FieldType::Text, int maxSize = 0, QString format = {},
             QString header = {}, Qt::Alignment headerAlignment = Qt::AlignHCenter | Qt::AlignVCenter)
        : name(std::move(fieldName)),
          type(fieldType),
          size(maxSize),
          displayFormat(std::move(format)),
          title(std::move(header)),
          titleAlignment(headerAlignment) {}

    QString name;
    FieldType type = FieldType::Text;
    int size = 0;  // Text only: at most this many characters (0 = no limit)
    // Numbers: a float format with optional ";" negative section ("###,##0.00", ",0.00;-,0.00",
    // "#######0.00"), "currency" for the locale's currency format, empty for plain text.
    // Dates: a QDate format ("dd/MM/yyyy"); empty for the locale's short format.
    QString displayFormat;
    QString title;  // header text (the name when empty)
    Qt::Alignment titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
};

// Formats an amount the way the display formats above describe (db::textoImporte: rounded
// to the format's decimals, a half away from zero). Separators follow the default QLocale.
QString formatFloat(const QString& format, db::Decimal value);

class MemTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    explicit MemTable(std::vector<FieldDef> fields, QObject* parent = nullptr);
    ~MemTable() override;

    // Structure
    int fieldCount() const { return int(fields_.size()); }
    const FieldDef& fieldDef(int field) const { return fields_.at(field); }
    int fieldIndex(const QString& name) const;   // -1 when there is no such field
    int fieldByName(const QString& name) const;  // throws std::out_of_range for an unknown name
    void setFieldTitle(int field, const QString& title, Qt::Alignment alignment);

    // Rows
    int recordCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    // Posts a pending edit, adds a row with empty values (0, "", false, invalid date) at the
    // end and makes it the current row in Insert state. Returns its row number.
    int append();
    void deleteRow(int row);
    void clear();  // removes every row; the state returns to Browse

    // Cursor. Moving it posts the current row first when it is being edited.
    int recNo() const { return recNo_; }  // -1 when the table is empty
    void setRecNo(int row);
    void first() {
        if (!rows_.empty()) setRecNo(0);
    }
    bool eof() const { return recNo_ < 0 || recNo_ >= int(rows_.size()) - 1; }
    State state() const { return state_; }
    bool editing() const { return state_ != State::Browse; }
    void edit();  // the current row goes into Edit state (no-op when already editing)
    void post();  // runs beforePost on the current row, then back to Browse; no-op in Browse

    // Called with the row about to be posted; it may change that row's values.
    std::function<void(int row)> beforePost;

    // Values of any row, converted to and from the field's type.
    const QVariant& value(int row, int field) const { return rows_.at(row).at(field); }
    void setValue(int row, int field, const QVariant& v);
    QString asString(int row, int field) const;
    qint64 asInteger(int row, int field) const;
    db::Decimal asCurrency(int row, int field) const;
    bool asBoolean(int row, int field) const;
    QDate asDate(int row, int field) const;

    // The same on the current row, by field name (what the windows mostly use).
    QVariant field(const QString& name) const;

    // Text as a grid shows the value (empty for check boxes and empty dates).
    QString displayText(int row, int field) const;

    // Bulk changes: between these two no per-row signals are sent; the end sends one reset.
    // Nested calls count.
    void disableControls();
    void enableControls();

    // QAbstractTableModel: one column per field, in field order.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A write from a view makes that row current and puts it in Edit state, as typing into a
    // data-aware grid does; it is posted when the cursor leaves the row or by post().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);

private:
    QVariant convert(int field, const QVariant& v) const;
    QVariant emptyValue(int field) const;
    void cellChanged(int row, int field);

    std::vector<FieldDef> fields_;
    std::vector<std::vector<QVariant>> rows_;
    int recNo_ = -1;
    State state_ = State::Browse;
    int disabled_ = 0;
    bool structureChanged_ = false;
    bool posting_ = false;
};

// disableControls() for the length of a scope, enableControls() however the scope ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(MemTable* table) : t_(table) { t_->disableControls(); }
    ~ControlsDisabled() { t_->enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    MemTable* t_;
};

}  // namespace memtable
