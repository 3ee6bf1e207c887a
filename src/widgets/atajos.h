#pragma once
#include <QKeySequence>

class QAbstractButton;
class QWidget;

namespace widgets {

// Buttons are no tab stops, so each one gets keys of its own. `teclas` pressed anywhere inside
// `ventana` (the window class itself: the MDI child or the dialog) press `boton` exactly as a
// left click at its centre does, focus change first: a field left this way runs its exit rule
// before the button's handler, as with the mouse. Nothing happens while the button is hidden
// or disabled. The shortcut lives on `ventana` with Qt::WidgetWithChildrenShortcut, so that
// two MDI windows that use the same keys (all of them share one top-level window) do not
// clash: only the one that holds the focus answers. The button's tooltip and accessible
// description name the keys ("Alt+G"), added after any text they already had.
void atajo(QWidget* ventana, QAbstractButton* boton, const QKeySequence& teclas);

// The keys as `atajo` shows them to the user.
QString textoDeAtajo(const QKeySequence& teclas);

}  // namespace widgets
