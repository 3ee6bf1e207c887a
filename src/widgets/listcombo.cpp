/*
 * A QComboBox whose constructors install the accessibility factory and start with nothing
 * selected. setItemIndex clears the initial text and turns any out-of-range index into -1.
 */
#include "widgets/listcombo.h"

#include "widgets/combo_accessible.h"

namespace widgets {

ListCombo::ListCombo(QWidget* parent) : QComboBox(parent) { installComboAccessibility(); }

ListCombo::ListCombo(const QStringList& items, QWidget* parent) : QComboBox(parent) {
    installComboAccessibility();
    addItems(items);
    setCurrentIndex(-1);
}

void ListCombo::setItemIndex(int index) {
    setPlaceholderText(QString());
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void ListCombo::setInitialText(const QString& text) {
    setCurrentIndex(-1);
    setPlaceholderText(text);
}

}  // namespace widgets
