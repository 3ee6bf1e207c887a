/*
 * Presents a Grid to assistive technology as a table whose children are the column titles followed
 * by the cells, numbered over the visible header sections in the order they are shown. A factory,
 * installed once, builds one GridAccessible per Grid. That object creates GridCell interfaces only
 * when they are asked for, registers them with QAccessible and caches their ids by row and model
 * column. The cache is emptied when a header section moves, when the model resets, loses rows,
 * changes layout or is replaced, and when the table interface is destroyed. Cells store only their
 * grid, row and column, and read titles, values, check states and read-only flags from the Grid
 * and its model on each query.
 */
#include "memtable/grid_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>

#include "memtable/grid.h"

namespace memtable {

namespace {

class GridAccessible;

// The columns shown, in the order shown: the model columns of the visible sections.
QList<int> shownColumns(const Grid* grid) {
    QList<int> out;
    const QHeaderView* h = grid->horizontalHeader();
    if (!grid->model()) return out;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical)) out << logical;
    }
    return out;
}

// Moves a viewport rectangle to screen coordinates by mapping its top-left corner; the size is
// kept.
QRect globalRect(const Grid* grid, const QRect& r) {
    return QRect(grid->viewport()->mapToGlobal(r.topLeft()), r.size());
}

// One cell (row >= 0) or one column title (row == -1) of the grid.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    GridCell(Grid* grid, int row, int column) : grid_(grid), row_(row), column_(column) {}

    // Only upper bounds are checked, so the title row -1 passes. A column past the model's count
    // makes every query below return empty text, an empty rect or an invalid state.
    bool isValid() const override {
        return grid_ && grid_->model() && row_ < grid_->model()->rowCount() && column_ < grid_->model()->columnCount();
    }
    // A cell has no QObject of its own; the grid's interface serves as its parent.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    // Title cells answer both Name and Description with the column title. Data cells give their
    // display text as Name and their column title as Description. Any other kind of text is empty.
    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description)) return {};
        if (row_ < 0) return grid_->model()->headerData(column_, Qt::Horizontal).toString();
        if (t == QAccessible::Description) return grid_->model()->headerData(column_, Qt::Horizontal).toString();
        return index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    // Title rects come from the header section's position in the header viewport. Cell rects come
    // from the grid's visual rect for the index.
    QRect rect() const override {
        if (!isValid()) return {};
        if (row_ < 0) {
            const QHeaderView* h = grid_->horizontalHeader();
            const QRect r(h->sectionViewportPosition(column_), 0, h->sectionSize(column_), h->height());
            return QRect(h->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        return globalRect(grid_, grid_->visualRect(index()));
    }

    QAccessible::Role role() const override { return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QRect r = row_ < 0 ? QRect() : grid_->visualRect(index());
        // A cell is offscreen when its visual rect is empty or lies outside the viewport. Title
        // cells report no other state.
        if (row_ >= 0 && (r.isEmpty() || !grid_->viewport()->rect().intersects(r))) s.offscreen = true;
        if (row_ < 0) return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = isSelected();
        s.focused = grid_->hasFocus() && grid_->currentIndex() == index();
        // Only indexes whose model answers CheckStateRole are check cells; MemTable gives that
        // role to Boolean fields alone.
        if (isCheckCell()) {
            s.checkable = true;
            s.checked = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        // Read-only when the grid has no GridColumn for the index or that column is marked
        // readOnly. Editable check cells are left out of "editable" because they toggle instead of
        // opening an editor.
        const GridColumn* c = grid_->columnAt(index());
        if (!c || c->readOnly)
            s.readOnly = true;
        else if (!isCheckCell())
            s.editable = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        // Title cells expose no actions.
        if (t == QAccessible::ActionInterface && row_ >= 0) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override {
        return row_ >= 0 && grid_ && grid_->selectionModel() && grid_->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Position among the shown columns; -1 when this column is hidden.
    int columnIndex() const override { return grid_ ? shownColumns(grid_).indexOf(column_) : -1; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override {
        if (!isValid()) return {};
        QStringList names{setFocusAction()};
        if (isCheckCell() && !readOnly()) names.prepend(toggleAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == toggleAction() && isCheckCell() && !readOnly()) {
            // The grid's current index moves to the cell before it is ticked, so the table's
            // cursor is on that row when the value changes.
            grid_->setCurrentIndex(index());
            grid_->toggleCheck(index());
        } else if (name == setFocusAction()) {
            grid_->setCurrentIndex(index());
            grid_->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == toggleAction()) return {QStringLiteral("Space")};
        return {};
    }

    int row() const { return row_; }
    int column() const { return column_; }

private:
    // Needs a live grid that has a model.
    QModelIndex index() const { return grid_->model()->index(row_, column_); }
    bool isCheckCell() const { return row_ >= 0 && index().data(Qt::CheckStateRole).isValid(); }
    bool readOnly() const {
        const GridColumn* c = grid_->columnAt(index());
        return !c || c->readOnly;
    }

    // A QPointer, so a cell that outlives its grid sees null and reports itself invalid.
    QPointer<Grid> grid_;
    int row_, column_;
};

// The grid as a table: children are the column titles, then the cells row by row, each row in
// the order the columns are shown.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(Grid* grid) : QAccessibleWidget(grid, QAccessible::Table) {
        // A moved section renumbers the children, so the cached cells are dropped. The grid is the
        // connection's context, so the connection ends with the grid.
        QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, grid, [this] { forgetCells(); });
        watchModel();
    }
    // Deletes every cell interface still registered for this table.
    ~GridAccessible() override { forgetCells(); }

    Grid* grid() const { return static_cast<Grid*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // A grid without a name of its own is read by its window's title ("Liquidacion").
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) {
            // Starts at the grid itself and goes up through its parents, stopping at the first
            // non-empty title.
            for (const QWidget* w = grid(); w && s.isEmpty(); w = w->parentWidget()) s = w->windowTitle();
        }
        return s;
    }

    int childCount() const override {
        const QList<int> cols = shownColumns(grid());
        // One title row plus the data rows, times the shown columns; 3 shown columns and 4 rows
        // give 16. The count is zero when no column is shown, whatever the number of rows.
        return cols.isEmpty() ? 0 : (rowCount() + 1) * int(cols.size());
    }
    QAccessibleInterface* child(int i) const override {
        const QList<int> cols = shownColumns(grid());
        if (cols.isEmpty() || i < 0 || i >= childCount()) return nullptr;
        // i / columns gives row + 1 and i % columns gives the shown position. With 3 columns,
        // child 7 is row 1, shown column 1, and children 0 to 2 are titles (row -1).
        return cell(i / int(cols.size()) - 1, cols[i % cols.size()]);
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        // Only cached cells are searched, by comparing their registered interfaces. A match is
        // numbered as in child(); a cell whose column is now hidden gives -1.
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) != iface) continue;
            const auto* c = static_cast<const GridCell*>(iface);
            const QList<int> cols = shownColumns(grid());
            const int p = cols.indexOf(c->column());
            return p < 0 ? -1 : (c->row() + 1) * int(cols.size()) + p;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint p = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex i = grid()->indexAt(p);
        // Points over the header or the scroll bars are passed to the base class.
        if (i.isValid() && grid()->viewport()->rect().contains(p)) return cell(i.row(), i.column());
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex i = grid()->currentIndex();
        return i.isValid() ? cell(i.row(), i.column()) : nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QList<int> cols = shownColumns(grid());
        // The column here is a shown position, translated to the model column before the lookup.
        if (row < 0 || row >= rowCount() || column < 0 || column >= cols.size()) return nullptr;
        return cell(row, cols[column]);
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> out;
        if (!grid()->selectionModel()) return out;
        for (const QModelIndex& i : grid()->selectionModel()->selectedIndexes())
            if (shownColumns(grid()).contains(i.column())) out << cell(i.row(), i.column());
        return out;
    }
    QString columnDescription(int column) const override {
        const QList<int> cols = shownColumns(grid());
        if (column < 0 || column >= cols.size()) return {};
        return grid()->model()->headerData(cols[column], Qt::Horizontal).toString();
    }
    int columnCount() const override { return int(shownColumns(grid()).size()); }
    QString rowDescription(int) const override { return {}; }
    int rowCount() const override { return grid()->model() ? grid()->model()->rowCount() : 0; }
    // Selection is reported cell by cell only; whole rows and columns are never reported as
    // selected and cannot be selected from here.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Any model change reported by Qt drops the cache.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

    // The child number of a cell, as focus events name it.
    int childNumber(const QModelIndex& index) const {
        // The same numbering as child(), computed from a model index; accessibleChildOf uses it.
        const QList<int> cols = shownColumns(grid());
        const int p = cols.indexOf(index.column());
        return p < 0 ? -1 : (index.row() + 1) * int(cols.size()) + p;
    }

private:
    QAccessibleInterface* cell(int row, int column) const {
        // Checks first whether the model was replaced, so cells from an old model are not handed
        // out.
        watchModel();
        // Packs row + 1 into the high 32 bits and the model column into the low 32 bits, so the
        // title row -1 becomes 0; row 2, column 5 gives (3 << 32) | 5.
        const quint64 key = (quint64(quint32(row + 1)) << 32) | quint32(column);
        auto it = cells_.constFind(key);
        if (it != cells_.cend()) return QAccessible::accessibleInterface(it.value());
        auto* c = new GridCell(grid(), row, column);
        // Registering gives QAccessible the id; forgetCells later deletes the interface through
        // that id.
        cells_.insert(key, QAccessible::registerAccessibleInterface(c));
        return c;
    }
    void forgetCells() {
        // The ids are copied and the map is emptied before any interface is deleted.
        const auto ids = cells_.values();
        cells_.clear();
        for (QAccessible::Id id : ids) QAccessible::deleteAccessibleInterface(id);
    }
    void watchModel() const {
        QAbstractItemModel* m = grid()->model();
        // Acts only when the model pointer differs from the last one seen. It is const because the
        // const lookups call it, hence the const_cast.
        if (m == watched_) return;
        watched_ = m;
        const_cast<GridAccessible*>(this)->forgetCells();
        if (!m) return;
        auto* self = const_cast<GridAccessible*>(this);
        auto forget = [self] { self->forgetCells(); };
        // Resets, row removals and layout changes shift rows under cached cells, so each of them
        // drops the cache. The grid is the connection's context.
        QObject::connect(m, &QAbstractItemModel::modelReset, grid(), forget);
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, grid(), forget);
        QObject::connect(m, &QAbstractItemModel::layoutChanged, grid(), forget);
    }

    mutable QHash<quint64, QAccessible::Id> cells_;
    mutable QPointer<QAbstractItemModel> watched_;
};

// Title cells are the first children, so child(p) is the title of shown column p.
QList<QAccessibleInterface*> GridCell::columnHeaderCells() const {
    if (!grid_) return {};
    auto* table = static_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid_.data()));
    const int p = columnIndex();
    if (!table || p < 0) return {};
    return {table->child(p)};
}

QAccessibleInterface* gridFactory(const QString& key, QObject* object) {
    // Qt passes the class name from the meta-object, which here is namespace-qualified;
    // qobject_cast confirms the type before the table interface is built.
    if (key != QLatin1String("memtable::Grid")) return nullptr;
    auto* grid = qobject_cast<Grid*>(object);
    return grid ? new GridAccessible(grid) : nullptr;
}

}  // namespace

void installGridAccessibility() {
    // The function-local static is initialized once, so the factory is installed on the first call
    // only.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int accessibleChildOf(Grid* grid, const QModelIndex& index) {
    auto* iface = QAccessible::queryAccessibleInterface(grid);
    // dynamic_cast because the grid's interface may come from another factory; -1 in that case.
    auto* table = iface ? dynamic_cast<GridAccessible*>(iface) : nullptr;
    return table ? table->childNumber(index) : -1;
}

}  // namespace memtable
