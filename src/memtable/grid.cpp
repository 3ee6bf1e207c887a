/*
 * Provides a spreadsheet-like grid over a MemTable: a number editor with its validator, a delegate
 * that creates, fills and commits editors and draws centred check boxes, a header that shrinks
 * titles to fit, and the Grid view itself. Grid keeps the table's current record and the view's
 * current cell in step, and a syncing_ flag stops each side's change from echoing back. GridColumn
 * entries decide which fields show, in what order and width, whether they can be edited and with
 * which editor. A column can bring its own editor widget, which is hidden and reused rather than
 * destroyed, and an exit rule that runs when its editor closes. closeEditor skips that rule while
 * the window holding the grid is being torn down, which it detects through the ancestors recorded
 * when the editor opened.
 */
#include "memtable/grid.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QValidator>

#include "memtable/grid_accessible.h"

namespace memtable {

namespace {

// Digits with at most one decimal point ("." or ","), optionally a leading minus, at most
// twelve digits before the point.
// Letters, group separators and a second point are refused, also when pasted.
class NumberValidator : public QValidator {
public:
    // Amounts go to columns of 14 whole digits; no salary comes near 12.
    static constexpr int kMaxWholeDigits = 12;

    NumberValidator(bool allowNegative, QObject* parent) : QValidator(parent), allowNegative_(allowNegative) {}
    void setAllowNegative(bool on) { allowNegative_ = on; }

    // Examples: "-12,5" with negatives allowed is Acceptable; "-" or "," alone is Intermediate
    // because no digit has been typed yet; "1.2.3" is Invalid at the second point; a thirteenth
    // digit before the point is Invalid. Digits after the point are not counted against the limit.
    // Only ASCII digits pass.
    State validate(QString& input, int&) const override {
        const QString s = input.trimmed();
        // An empty field is accepted, and parseNumber turns it into a default Decimal.
        if (s.isEmpty()) return Acceptable;
        int i = 0;
        if (s[0] == '-') {
            if (!allowNegative_) return Invalid;
            ++i;
        }
        bool point = false;
        int digits = 0, wholeDigits = 0;
        for (; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c.isDigit() && c.unicode() < 128) {
                ++digits;
                if (!point && ++wholeDigits > kMaxWholeDigits) return Invalid;
            } else if ((c == '.' || c == ',') && !point) {
                point = true;
            } else {
                return Invalid;
            }
        }
        return digits > 0 ? Acceptable : Intermediate;
    }

private:
    bool allowNegative_;
};

// Blank text gives a default Decimal and counts as a number. Otherwise Decimal::parse decides, and
// if it throws the result is false and out is left as it was.
bool parseNumber(const QString& text, db::Decimal* out) {
    const QString s = text.trimmed();
    if (s.isEmpty()) {
        *out = db::Decimal();
        return true;
    }
    try {
        *out = db::Decimal::parse(s);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent) {
    // The validator starts from the editor's current flag; setAllowNegative updates both
    // afterwards.
    setValidator(new NumberValidator(allowNegative_, this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showValue();
}

void NumberEdit::setAllowNegative(bool on) {
    allowNegative_ = on;
    // Keeps the validator's flag in step with the editor's.
    static_cast<NumberValidator*>(const_cast<QValidator*>(validator()))->setAllowNegative(on);
}

db::Decimal NumberEdit::value() const {
    db::Decimal d;
    // Unparsable text gives a default Decimal rather than an error; hasNumber is what tells the
    // two apart.
    return parseNumber(text(), &d) ? d : db::Decimal();
}

bool NumberEdit::hasNumber() const {
    db::Decimal d;
    return parseNumber(text(), &d);
}

void NumberEdit::setValue(db::Decimal v) {
    value_ = v;
    showValue();
}

void NumberEdit::showValue() {
    // With zeroEmpty_ set, a zero shows as an empty field. setModified(false) marks the shown text
    // as not typed by the user, and setModelData relies on that to keep a stored value's full
    // precision.
    if (zeroEmpty_ && value_.isZero())
        setText(QString());
    else
        setText(formatFloat(format_, value_));
    setModified(false);
}

// ---------------------------------------------------------------------------------------------

GridDelegate::GridDelegate(Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const GridColumn* col = grid_->columnAt(index);
    // Read-only columns, cells of fields not listed in the columns, and a grid without a table get
    // no editor.
    if (!col || col->readOnly || !grid_->table()) return nullptr;
    const FieldDef& f = grid_->table()->fieldDef(index.column());
    QWidget* w = nullptr;
    // A column's own editor is moved into the cell and reused; destroyEditor hides it instead of
    // deleting it.
    if (col->editor) {
        col->editor->setParent(parent);
        w = col->editor;
    } else if (f.type == FieldType::Boolean) {
        return nullptr;  // toggled in place by editorEvent
    } else if (f.type == FieldType::Currency || f.type == FieldType::Integer || f.type == FieldType::SmallInt) {
        auto* e = new NumberEdit(parent);
        // Currency fields edit with two decimals; the integer types edit with none.
        e->setDisplayFormat(f.type == FieldType::Currency ? QStringLiteral("0.00") : QStringLiteral("0"));
        w = e;
    } else {
        auto* e = new QLineEdit(parent);
        // A positive field size limits the text length; zero or less leaves it unlimited.
        if (f.size > 0) e->setMaxLength(f.size);
        w = e;
    }
    // Grid records the editor, its cell and the window's ancestors before the view shows the
    // editor.
    grid_->editorOpened(w, index);
    Q_UNUSED(option);
    return w;
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // A column's own editor is only hidden: the column still points to it, and setColumns gave it
    // the viewport as parent.
    for (const GridColumn& c : grid_->columns())
        if (c.editor == editor) {
            editor->hide();  // the window's own editor: kept for the next cell
            return;
        }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* e = qobject_cast<NumberEdit*>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        // A value stored as a Decimal goes in unchanged; any other value is read as a whole
        // number.
        e->setValue(v.userType() == qMetaTypeId<db::Decimal>() ? v.value<db::Decimal>()
                                                               : db::Decimal::fromInt(v.toLongLong()));
        e->selectAll();
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        // setModified(false) lets setModelData skip a cell the user opened but did not retype.
        e->setText(index.data(Qt::EditRole).toString());
        e->setModified(false);
        e->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* e = qobject_cast<NumberEdit*>(editor)) {
        // The editor shows two decimals; an amount the user did not retype keeps all of its own.
        if (!e->isModified() || !e->hasNumber()) return;
        model->setData(index, QVariant::fromValue(e->value()), Qt::EditRole);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        // Only typed text is written back, so entering and leaving a cell does not rewrite its
        // value.
        if (e->isModified()) model->setData(index, e->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
}

// Any Boolean field counts as a check cell, whatever its column says about editing; editing rights
// are checked elsewhere.
bool GridDelegate::isCheckCell(const QModelIndex& index) const {
    return grid_->table() && index.isValid() && grid_->table()->fieldDef(index.column()).type == FieldType::Boolean;
}

QRect GridDelegate::checkRect(const QStyleOptionViewItem& option) const {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
    // The indicator takes the style's size, shrunk to fit a smaller cell, and is centred in the
    // cell.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size.boundedTo(option.rect.size()), option.rect);
}

// Check boxes stand in the middle of their cell, as in the worksheet the users know.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!isCheckCell(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const bool checked = o.checkState == Qt::Checked;
    // The cell is drawn without its own indicator or text, so the style puts nothing at the left
    // edge; the indicator is then drawn alone in the centred rectangle.
    o.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    o.text.clear();
    const QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    QStyleOptionViewItem c(o);
    c.rect = checkRect(o);
    // Focus is not drawn on the indicator, and its on or off state comes from the model's check
    // state.
    c.state = (c.state & ~QStyle::State_HasFocus) | (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &c, painter, o.widget);
}

// Applies only to a NumberEdit. Return and Enter commit and close the editor. Up and Down do the
// same and then move the cursor one row in the same column, staying put on the first or last row.
// The editing index is read before closing because closing clears it.
bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<NumberEdit*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
            const QModelIndex index = grid_->editingIndex();
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (index.isValid() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
                const int row = index.row() + (key == Qt::Key_Up ? -1 : 1);
                if (row >= 0 && row < index.model()->rowCount())
                    grid_->setCurrentIndex(index.model()->index(row, index.column()));
            }
            // The key is consumed so neither the line edit nor the view acts on it again.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    const GridColumn* col = grid_->columnAt(index);
    // Read-only columns and fields not listed in the columns react to neither mouse nor keys.
    if (!event || !col || col->readOnly) return false;
    if (!isCheckCell(index)) return QStyledItemDelegate::editorEvent(event, model, option, index);

    bool toggle = false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // A click outside the box, or with another button, goes on to the view, so clicking
            // elsewhere in the cell selects it without toggling.
            if (me->button() != Qt::LeftButton || !checkRect(option).contains(me->position().toPoint())) return false;
            // A press or double-click inside the box is swallowed, so only a release inside it
            // toggles.
            if (event->type() != QEvent::MouseButtonRelease) return true;  // the release toggles
            toggle = true;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            break;
    }
    if (!toggle) return false;
    Q_UNUSED(model);
    // The toggle goes through Grid, which checks the column again and leaves the final say to the
    // model's setData.
    return grid_->toggleCheck(index);
}

// Returns the font unchanged when the title plus both margins fits the width. Otherwise it steps
// down by half a point, or one pixel for pixel-sized fonts, until the title fits or the size
// reaches 6 pt or 8 px. Example: a 10 pt title slightly too wide tries 9.5, then 9, and stops at
// the first size that fits; at the floor the title may still overflow.
QFont fittedTitleFont(const QFont& font, const QString& title, int width, int margin) {
    QFont f = font;
    const auto fits = [&] { return QFontMetrics(f).horizontalAdvance(title) + 2 * margin <= width; };
    if (title.isEmpty() || fits()) return f;
    // Qt reports a non-positive point size when the font's size was set in pixels.
    const bool pixels = f.pointSizeF() <= 0;
    qreal size = pixels ? f.pixelSize() : f.pointSizeF();
    const qreal smallest = pixels ? 8 : 6;
    while (!fits() && size > smallest) {
        size = std::max(smallest, size - (pixels ? 1 : 0.5));
        if (pixels)
            f.setPixelSize(int(size));
        else
            f.setPointSizeF(size);
    }
    return f;
}

namespace {
// Column titles painted in a font that fits their section (see fittedTitleFont).
class GridHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    // Each section is measured against its own title and width, so a long title shrinks only its
    // own font.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        painter->setFont(fittedTitleFont(painter->font(), title, rect.width(), margin));
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------------

Grid::Grid(QWidget* parent) : QTableView(parent), delegate_(new GridDelegate(this)) {
    installGridAccessibility();
    // The custom header makes every column title use a font that fits its section.
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts on a double-click, the platform's edit key, any typed key, or a click on the
    // cell already selected.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    anchoDeNumerosDeFila();
    horizontalHeader()->setHighlightSections(false);
}

Grid::~Grid() {
    // dying_ makes closeEditor skip the exit rule and the move to the next cell once destruction
    // has begun.
    dying_ = true;
    // An editor still open is dropped, not committed: the table may already be gone.
    if (editor_) editor_->removeEventFilter(delegate_);
}

// The row numbers show whole up to 9999 (more digits once there are more rows).
void Grid::anchoDeNumerosDeFila() {
    // Example: 250 rows are measured as "9999", since four digits is the minimum, and 12345 rows
    // as "99999". Both header margins and 4 pixels are added to that width.
    const int filas = table_ ? table_->recordCount() : 0;
    const QString mayor(std::max<qsizetype>(4, QString::number(filas).size()), QLatin1Char('9'));
    const int margen = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, verticalHeader());
    verticalHeader()->setFixedWidth(verticalHeader()->fontMetrics().horizontalAdvance(mayor) + 2 * margen + 4);
}

void Grid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font or style changes the text metrics, so the width is measured again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) anchoDeNumerosDeFila();
}

int Grid::anchoDeImporte() const {
    // The cell's text margins (Qt's delegate) and a box's frame and margins both fit in the slack.
    return fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999,99")) + 16;
}

// Columns only grow: a column already wider keeps its width. Field names are compared without
// regard to case, and setColumns lays the columns out again.
void Grid::ensancharImportes(const QStringList& campos) {
    std::vector<GridColumn> cols = columns_;
    for (GridColumn& c : cols)
        if (campos.contains(c.field, Qt::CaseInsensitive)) c.width = std::max(c.width, anchoDeImporte());
    setColumns(std::move(cols));
}

// The width needed to show every column without horizontal scrolling: both frames, the row
// numbers, room for a vertical scroll bar, and the sum of the column widths.
int Grid::anchoCompleto() const {
    int ancho =
        2 * frameWidth() + verticalHeader()->width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (const GridColumn& c : columns_) ancho += c.width;
    return ancho;
}

// Returns the section's left edge in the coordinates of en, plus its width; gives {0, 0} when the
// field is not among the columns.
std::pair<int, int> Grid::columnaEn(const QString& field, const QWidget* en) const {
    const int f = columnOfField(field);
    if (f < 0) return {0, 0};
    const int x = frameWidth() + verticalHeader()->width() + horizontalHeader()->sectionPosition(f);
    return {mapTo(en, QPoint(x, 0)).x(), horizontalHeader()->sectionSize(f)};
}

void Grid::setTable(MemTable* table) {
    // Only the old table's connections to this grid are dropped, so a replaced table no longer
    // moves the view.
    if (table_) disconnect(table_, nullptr, this, nullptr);
    table_ = table;
    setModel(table);
    if (table_) {
        connect(table_, &MemTable::currentRowChanged, this, &Grid::tableRowChanged);
        // Added rows or a reset can add a digit to the row numbers.
        connect(table_, &QAbstractItemModel::rowsInserted, this, &Grid::anchoDeNumerosDeFila);
        connect(table_, &QAbstractItemModel::modelReset, this, &Grid::anchoDeNumerosDeFila);
    }
    anchoDeNumerosDeFila();
    layoutColumns();
}

void Grid::setColumns(std::vector<GridColumn> columns) {
    columns_ = std::move(columns);
    // A column's own editor waits hidden in the viewport until createEditor places it in a cell.
    for (GridColumn& c : columns_)
        if (c.editor) {
            c.editor->hide();
            c.editor->setParent(viewport());
        }
    layoutColumns();
}

void Grid::setRowHeights(int rowHeight, int titleHeight) {
    // A minimum of 1 allows rows lower than the style's default height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setFixedHeight(titleHeight);
}

// Hides every field, then shows only the listed columns, moving each to the next visual position
// with its width and title. Without a table it does nothing, and setTable lays the columns out
// once a table is set.
void Grid::layoutColumns() {
    if (!table_) return;
    QHeaderView* header = horizontalHeader();
    for (int f = 0; f < table_->fieldCount(); ++f) header->setSectionHidden(f, true);
    int position = 0;
    for (const GridColumn& c : columns_) {
        const int f = table_->fieldByName(c.field);
        header->moveSection(header->visualIndex(f), position++);
        header->setSectionHidden(f, false);
        header->resizeSection(f, c.width);
        table_->setFieldTitle(f, c.title, c.titleAlignment);
    }
}

// Gives the table's index for the field only when some column shows it, comparing names without
// regard to case; otherwise, or without a table, it gives -1.
int Grid::columnOfField(const QString& field) const {
    if (!table_) return -1;
    for (const GridColumn& c : columns_)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return table_->fieldIndex(field);
    return -1;
}

QModelIndex Grid::cell(int row, const QString& field) const {
    const int f = columnOfField(field);
    return f < 0 || !table_ ? QModelIndex() : table_->index(row, f);
}

// Finds the column of a cell's field, comparing names without regard to case; returns null for a
// field no column shows.
const GridColumn* Grid::columnAt(const QModelIndex& index) const {
    if (!table_ || !index.isValid()) return nullptr;
    const QString& name = table_->fieldDef(index.column()).name;
    for (const GridColumn& c : columns_)
        if (c.field.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Each ancestor is stored with its dynamic type at the moment editing starts, for
// formaEnDestruccion to compare against later.
void Grid::editorOpened(QWidget* editor, const QModelIndex& index) {
    editor_ = editor;
    editingIndex_ = index;
    ancestros_.clear();
    // While a destructor runs, typeid reports the class whose destructor is running, so a window
    // already partly destroyed reports a different type than the one recorded here.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        const QWidget& widget = *w;
        ancestros_.emplace_back(w, &typeid(widget));
    }
}

// True when a recorded ancestor is gone or its dynamic type has changed since the editor opened.
bool Grid::formaEnDestruccion() const {
    for (const auto& [widget, clase] : ancestros_) {
        if (!widget) return true;
        const QWidget& actual = *widget;
        if (typeid(actual) != *clase) return true;
    }
    return false;
}

// A negative row clears the view's cursor. Otherwise the view moves to that row, keeping its
// current column, or else the first listed column, or else field 0. syncing_ stops currentChanged
// from writing the row back to the table.
void Grid::tableRowChanged(int row) {
    if (syncing_ || !table_) return;
    syncing_ = true;
    if (row < 0) {
        setCurrentIndex(QModelIndex());
    } else {
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column < 0 && !columns_.empty()) column = table_->fieldIndex(columns_.front().field);
        setCurrentIndex(table_->index(row, std::max(column, 0)));
    }
    syncing_ = false;
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);  // may close an open editor first
    if (QAccessible::isActive() && current.isValid()) {
        // The view names the cell by its place among all of the table's fields; assistive
        // technology counts only the columns shown, in their order.
        const int child = accessibleChildOf(this, current);
        if (child >= 0) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(child);
            QAccessible::updateAccessibility(&focus);
        }
    }
    // Only a move to another record is passed on to the table, and the flag keeps tableRowChanged
    // from echoing it back.
    if (syncing_ || !table_ || !current.isValid() || current.row() == table_->recNo()) return;
    syncing_ = true;
    // The flag is reset before a throw from the table propagates, so later moves are still synced.
    try {
        table_->setRecNo(current.row());  // leaving a row posts it
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
}

// Acts only on a listed, editable column whose cell reports a check state; it flips that state
// through the model's setData and returns setData's result.
bool Grid::toggleCheck(const QModelIndex& index) {
    const GridColumn* col = columnAt(index);
    if (!col || col->readOnly || !index.data(Qt::CheckStateRole).isValid()) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Prefers the given cell; otherwise takes the first listed column whose cell in that row is an
// editable check cell; returns an invalid index when there is none.
QModelIndex Grid::checkCellOfRow(const QModelIndex& index) const {
    if (!table_ || !index.isValid()) return {};
    const auto editableCheck = [this](const QModelIndex& i) {
        const GridColumn* c = columnAt(i);
        return c && !c->readOnly && i.data(Qt::CheckStateRole).isValid();
    };
    if (editableCheck(index)) return index;
    for (const GridColumn& c : columns_) {
        const QModelIndex i = table_->index(index.row(), table_->fieldIndex(c.field));
        if (editableCheck(i)) return i;
    }
    return {};
}

void Grid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Applies only outside editing, and only with no modifier other than the keypad one.
    if (state() != EditingState && current.isValid() && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Space ticks the row's check box from whichever cell of the row the cursor is on.
        // A cell that takes text keeps its Space.
        const GridColumn* here = columnAt(current);
        const bool takesText = here && !here->readOnly && !here->editor && !current.data(Qt::CheckStateRole).isValid();
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && !takesText) {
            const QModelIndex check = checkCellOfRow(current);
            if (check.isValid()) {
                toggleCheck(check);
                event->accept();
                return;
            }
        }
        // A digit, point or minus typed on an amount opens its editor with that character in it.
        const GridColumn* col = columnAt(current);
        const QString typed = event->text();
        if (col && col->editor && !col->readOnly && typed.size() == 1 &&
            (typed[0].isDigit() || typed[0] == '.' || typed[0] == ',' || typed[0] == '-')) {
            // editor_ is the column's own editor recorded by editorOpened; the typed character is
            // sent into it so the first keystroke is not lost.
            if (edit(current, AnyKeyPressed, nullptr) && editor_) {
                QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers(), typed);
                QCoreApplication::sendEvent(editor_, &copy);
                event->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}

// The edited index is copied first because it is cleared below, and the exit rule still needs the
// edited row.
void Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const QPersistentModelIndex index = editingIndex_;
    const bool ours = editor && editor == editor_;
    // While the window that holds the grid is being destroyed (its focus leaving the editor as
    // it goes), the exit rule, a member of that window, must not run: the editor just closes.
    if (dying_ || formaEnDestruccion()) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (ours) {
            editor_ = nullptr;
            editingIndex_ = QPersistentModelIndex();
        }
        return;
    }
    const GridColumn* col = ours ? columnAt(index) : nullptr;
    // For Tab moves the base gets NoHint so it does not open the next editor before the exit rule
    // has run.
    QTableView::closeEditor(
        editor, hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem
                    ? QAbstractItemDelegate::NoHint
                    : hint);
    if (ours) {
        editor_ = nullptr;
        editingIndex_ = QPersistentModelIndex();
    }
    if (dying_) return;
    if (col && col->onExit && index.isValid() && table_) {
        // The exit rule works on the edited line, whichever line the user is moving to.
        const bool wasSyncing = syncing_;
        syncing_ = true;
        // The table's cursor goes back to the edited row with syncing_ held, so the view does not
        // follow it; the earlier flag is restored even if the rule throws.
        try {
            table_->setRecNo(index.row());
            col->onExit();
        } catch (...) {
            syncing_ = wasSyncing;
            throw;
        }
        syncing_ = wasSyncing;
    }
    // Tab moves are carried out now, after the rule has updated the row: the cursor goes to the
    // next or previous cell and opens its editor.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        const QModelIndex next =
            moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        if (next.isValid()) {
            setCurrentIndex(next);
            edit(next);
        }
    }
}

}  // namespace memtable
