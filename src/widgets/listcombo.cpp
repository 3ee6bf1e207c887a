#include "widgets/listcombo.h"

namespace widgets {

ListCombo::ListCombo(QWidget* parent) : QComboBox(parent) {}

ListCombo::ListCombo(const QStringList& items, QWidget* parent) : QComboBox(parent) {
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
