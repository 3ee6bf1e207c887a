/*
 * Builds the accessible tree of a ListCombo. ComboAccessible reports the box with its current text
 * as its value, says whether the list is open, and gives one ComboItem child per item. Children
 * are made lazily in child(), registered with QAccessible and kept by id; they are deleted when
 * the box's interface is destroyed. Each item keeps a guarded pointer to the box and its row, so
 * it reads the box live. The factory is installed once.
 */
#include "widgets/combo_accessible.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QList>
#include <QPointer>

#include "widgets/listcombo.h"

namespace widgets {

namespace {

// One item of the list, chosen by pressing it.
class ComboItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ComboItem(ListCombo* combo, int row) : combo_(combo), row_(row) {}

    // Rows are never renumbered, so an item stays valid only while its row is below the current
    // count. If items are removed, it reports invalid instead of showing another item's text.
    bool isValid() const override { return combo_ && row_ < combo_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return combo_ ? combo_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(combo_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? combo_->itemText(row_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Every item reports the box's own rectangle, in global coordinates.
    QRect rect() const override { return combo_ ? QRect(combo_->mapToGlobal(QPoint(0, 0)), combo_->size()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        // Selected means this is the box's current item, so at most one item is selected, and none
        // when the index is -1.
        s.selected = combo_->currentIndex() == row_;
        if (!combo_->isEnabled()) s.disabled = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override {
        return isValid() && combo_->isEnabled() ? QStringList{pressAction(), toggleAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        if (!isValid() || !combo_->isEnabled() || (name != pressAction() && name != toggleAction())) return;
        // As choosing it from the open list: the choice changes and the window hears of it.
        combo_->setItemIndex(row_);
        // The signals are emitted by hand because a programmatic index change does not emit
        // activated or textActivated.
        emit combo_->activated(row_);
        emit combo_->textActivated(combo_->itemText(row_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ListCombo> combo_;
    int row_;
};

class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(ListCombo* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
    ~ComboAccessible() override { forgetItems(); }

    ListCombo* combo() const { return static_cast<ListCombo*>(widget()); }

    // The name stays the label's (or the accessible name given); what is chosen is the value.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return combo()->count(); }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= combo()->count()) return nullptr;
        // On the first request, interfaces are made for every row up to the current count, in row
        // order, so items_[i] is always row i's interface.
        while (items_.size() < combo()->count())
            items_ << QAccessible::registerAccessibleInterface(new ComboItem(combo(), int(items_.size())));
        return QAccessible::accessibleInterface(items_[i]);
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        for (int i = 0; i < items_.size(); ++i)
            if (QAccessible::accessibleInterface(items_[i]) == iface) return i;
        return -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // The list counts as open only while its view is visible; with no view, the box reads as
        // collapsed.
        s.expanded = combo()->view() && combo()->view()->isVisible();
        s.collapsed = !s.expanded;
        s.hasPopup = true;
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    void forgetItems() {
        for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
        items_.clear();
    }
    mutable QList<QAccessible::Id> items_;
};

QAccessibleInterface* comboFactory(const QString& key, QObject* object) {
    // Qt calls the factory with each class name in the object's meta-object chain. Answering only
    // to this one leaves other combo boxes with Qt's own interface.
    if (key != QLatin1String("widgets::ListCombo")) return nullptr;
    auto* combo = qobject_cast<ListCombo*>(object);
    return combo ? new ComboAccessible(combo) : nullptr;
}

}  // namespace

void installComboAccessibility() {
    // A function-local static runs the installation once, however many ListCombo objects are
    // built.
    static const bool installed = [] {
        QAccessible::installFactory(comboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace widgets
