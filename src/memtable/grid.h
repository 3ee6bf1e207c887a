#pragma once
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <typeinfo>
#include <vector>

#include "memtable/memtable.h"

namespace memtable {

// A one-line numeric box: accepts digits (at most twelve before the point), one decimal point
// ("." or ","), a leading minus; anything else typed or pasted is refused. Used as the grid's in-cell editor and, read-only,
// as a total box under a grid.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);

    void setDisplayFormat(const QString& format) {
        format_ = format;
        showValue();
    }
    const QString& displayFormat() const { return format_; }
    void setZeroEmpty(bool on) {
        zeroEmpty_ = on;
        showValue();
    }
    void setAllowNegative(bool on);

    db::Decimal value() const;     // the number typed, exactly (0 for an empty or partial text)
    void setValue(db::Decimal v);  // shows v with the display format
    void setValue(db::Money v) { setValue(db::Decimal(v)); }
    bool hasNumber() const;  // the text is a complete number (or empty)

private:
    void showValue();
    QString format_ = QStringLiteral("0.00");
    bool zeroEmpty_ = false;
    bool allowNegative_ = true;
    db::Decimal value_;
};

// One grid column over a field of the table.
struct GridColumn {
    QString field;
    QString title;
    int width = 64;
    bool readOnly = false;
    Qt::Alignment titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    // In-cell numeric editor (owned by the window, hidden while not editing). Null: a text
    // column edits with a plain line edit; a Boolean column toggles its check box.
    NumberEdit* editor = nullptr;
    // Runs after the editor has been left, by any means (Enter, Up, Down, Tab, Escape, a click
    // elsewhere), with the table's cursor on the edited row.
    std::function<void()> onExit;
};

class Grid;

// The header font that fits `title` within a section `width` pixels wide: `font` itself when
// the title fits, else the same font made smaller (down to 6 points) until it does. Columns
// keep their widths whatever fonts the machine has, and their titles stay whole.
QFont fittedTitleFont(const QFont& font, const QString& title, int width, int margin);

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(Grid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    bool isCheckCell(const QModelIndex& index) const;
    QRect checkRect(const QStyleOptionViewItem& option) const;
    Grid* grid_;
};

// A data grid over a MemTable: chosen columns with titles and widths, read-only columns,
// check-box cells and in-cell numeric editors. The grid's current row and the table's cursor
// follow each other; leaving a row posts it.
class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    void setTable(MemTable* table);
    MemTable* table() const { return table_; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    void setRowHeights(int rowHeight, int titleHeight);

    int columnOfField(const QString& field) const;  // grid column, -1 when not shown
    QModelIndex cell(int row, const QString& field) const;
    const GridColumn* columnAt(const QModelIndex& index) const;

    // The open in-cell editor, or null.
    QWidget* activeEditor() const { return editor_; }
    QModelIndex editingIndex() const { return editingIndex_; }

    // Room for real amounts: the width a column (or a box beside the grid in its font) needs to
    // show "-999.999.999,99" whole.
    int anchoDeImporte() const;
    // Widens each of these columns to anchoDeImporte() where it is narrower.
    void ensancharImportes(const QStringList& campos);
    // The width at which every column shows without scrolling sideways: the frame, the row
    // numbers, the columns and the vertical scroll bar.
    int anchoCompleto() const;
    // Left edge and width of a field's column, in the coordinates of `en` (the grid's parent).
    std::pair<int, int> columnaEn(const QString& field, const QWidget* en) const;

    // Ticks or unticks a check cell as a click on it does. False when it is not an editable one.
    bool toggleCheck(const QModelIndex& index);
    // The editable check cell of `index`'s row that Space toggles: `index` itself when it is
    // one, else the first such cell shown in that row; invalid when the row has none.
    QModelIndex checkCellOfRow(const QModelIndex& index) const;

protected:
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GridDelegate;
    void tableRowChanged(int row);
    void layoutColumns();
    void anchoDeNumerosDeFila();
    void editorOpened(QWidget* editor, const QModelIndex& index);
    bool formaEnDestruccion() const;

    MemTable* table_ = nullptr;
    std::vector<GridColumn> columns_;
    GridDelegate* delegate_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editingIndex_;
    bool syncing_ = false;
    bool dying_ = false;
    // The widgets around the grid with the class each was built as, taken when an editor
    // opens: a widget whose destructor has begun reports a smaller class.
    std::vector<std::pair<QPointer<QWidget>, const std::type_info*>> ancestros_;
};

}  // namespace memtable
