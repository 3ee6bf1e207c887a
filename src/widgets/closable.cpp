/*
 * Makes a window close on Escape and gives it a "Cerrar" accessible action. closeOnEscape marks
 * the widget with a dynamic property and adds an Escape shortcut. A factory, installed on the
 * first call, builds a ClosableAccessible only for marked widgets; that interface closes the
 * widget when the action runs and reports Escape as the action's key.
 */
#include "widgets/closable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QShortcut>
#include <QWidget>

namespace widgets {

namespace {

constexpr const char* kProperty = "cerrarConEscape";

// A dialog keeps being read as a dialog: the action is added, the role stays Qt's.
QAccessible::Role roleOf(const QWidget* w) {
    // Dialogs are tested first because a QDialog is also a window. A marked widget that is not a
    // window reads as a client area.
    if (qobject_cast<const QDialog*>(w)) return QAccessible::Dialog;
    return w->isWindow() ? QAccessible::Window : QAccessible::Client;
}

class ClosableAccessible : public QAccessibleWidget {
public:
    explicit ClosableAccessible(QWidget* w) : QAccessibleWidget(w, roleOf(w)) {}
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << QString::fromLatin1(closeActionName());
    }
    void doAction(const QString& name) override {
        if (name == QLatin1String(closeActionName()))
            widget()->close();
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == QLatin1String(closeActionName())) return {QStringLiteral("Escape")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

QAccessibleInterface* closableFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Returning null for an unmarked widget lets Qt build its usual interface for it.
    if (!w || !w->property(kProperty).toBool()) return nullptr;
    return new ClosableAccessible(w);
}

}  // namespace

const char* closeActionName() { return "Cerrar"; }

void closeOnEscape(QWidget* form) {
    static const bool installed = [] {
        QAccessible::installFactory(closableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    form->setProperty(kProperty, true);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), form);
    // The shortcut works while the form or any of its children has the focus, so Escape in any
    // field closes the form.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, form, &QWidget::close);
}

}  // namespace widgets
