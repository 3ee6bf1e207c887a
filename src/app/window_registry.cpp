#include "app/window_registry.h"

#include <QHash>

#include "union/exporta.h"

namespace windows {

std::function<QWidget*()> factory(const QString& className) {
    static const QHash<QString, std::function<QWidget*()>> table = {
        {"TFexporta", [] { return static_cast<QWidget*>(new TFexporta); }},
    };
    return table.value(className, [] { return static_cast<QWidget*>(nullptr); });
}

}  // namespace windows
