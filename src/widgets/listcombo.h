#pragma once
#include <QComboBox>

namespace widgets {

// A drop-down list whose choice is its item's position, -1 for no selection.
// An initial text can be shown while nothing is selected (a list that opens showing its first
// item's text without having chosen it); it disappears for good at the first setItemIndex.
class ListCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ListCombo(QWidget* parent = nullptr);
    ListCombo(const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index);  // out of range selects nothing
    void setInitialText(const QString& text);
};

}  // namespace widgets
