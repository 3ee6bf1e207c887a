#pragma once
#include <QString>
#include <QWidget>
#include <functional>

// The windows the main menu opens, by class name. Each creates a fresh, parentless window.
namespace windows {
std::function<QWidget*()> factory(const QString& className);

// The window frees itself when it is closed, but never while a modal interaction of the
// program runs (a message of one of its own handlers, a question, a dialog): its deletion
// waits until every one of them has returned, so no handler finds its window gone.
void liberarAlCerrar(QWidget* window);
}  // namespace windows
