#include "app/window_registry.h"

#include <QHash>

namespace windows {

std::function<QWidget*()> factory(const QString& className) {
    static const QHash<QString, std::function<QWidget*()>> table = {
    };
    return table.value(className, [] { return static_cast<QWidget*>(nullptr); });
}

}  // namespace windows
