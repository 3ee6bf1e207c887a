/*
 * Takes a snapshot of the window's fields as strings. marcarGrabado stores one, and hayCambios
 * compares a fresh one with it, so a changed value and a changed set of fields both count as
 * changes.
 */
#include "widgets/cambios.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace widgets {

QStringList CambiosSinGrabar::estado() const {
    QStringList s;
    for (const QWidget* w : ventana_->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<const QLineEdit*>(w)) {
            // A combo box's own line edit is read through its box.
            if (!qobject_cast<const QComboBox*>(e->parentWidget())) s << e->text();
        } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
            // Index and text together, so choosing another item with the same caption still counts
            // as a change.
            s << QString::number(c->currentIndex()) + QLatin1Char(':') + c->currentText();
        } else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) {
            s << QString::number(b->isChecked());
        }
    }
    return s;
}

void CambiosSinGrabar::marcarGrabado() { grabado_ = estado(); }

bool CambiosSinGrabar::hayCambios() const { return estado() != grabado_; }

}  // namespace widgets
