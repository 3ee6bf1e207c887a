#pragma once
#include <QString>
#include <QWidget>
#include <functional>

// The windows the main menu opens, by class name. Each creates a fresh, parentless window.
namespace windows {
std::function<QWidget*()> factory(const QString& className);
}
