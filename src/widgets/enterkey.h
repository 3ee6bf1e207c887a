#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace widgets {

// Enter or Return pressed in `w` runs `action` and goes no further (the dialog's default
// button does not see it). Owned by `w`.
void onEnter(QWidget* w, std::function<void()> action);

}  // namespace widgets
