#pragma once
#include <QKeySequence>

class QAbstractButton;
class QWidget;
class QString;

namespace widgets {

// Buttons are no tab stops, so each one gets keys of its own. `teclas` pressed anywhere inside
// `ventana` (the window class itself: the MDI child or the dialog) press `boton` exactly as a
// left click at its centre does, focus change first: a field left this way runs its exit rule
// before the button's handler, as with the mouse. Nothing happens while the button is hidden
// or disabled. The shortcut lives on `ventana` with Qt::WidgetWithChildrenShortcut, so that
// two MDI windows that use the same keys (all of them share one top-level window) do not
// clash: only the one that holds the focus answers. The button's tooltip and accessible
// description name the keys ("Alt+G"), added after any text they already had.
// The caption shows the key's letter underlined: an "&" goes before its first occurrence
// (the start of a word preferred), so the text read stays the same; the mnemonic Qt would make
// of it for the whole top-level window is dropped, these keys answer instead.
void atajo(QWidget* ventana, QAbstractButton* boton, const QKeySequence& teclas);

// The keys as `atajo` shows them to the user.
QString textoDeAtajo(const QKeySequence& teclas);

// A field the window keeps out of the Tab order (it takes the focus only on a click) still
// has to be reachable without the mouse. `teclas` pressed anywhere inside `ventana` give
// `campo` the focus (Qt::ShortcutFocusReason) and do nothing else: a check box is then
// marked with Space, a search field opens its search with its own keys. The Tab order is
// not touched. The field left this way runs its exit rule first, as when the field is
// clicked, and the rule may keep the focus or send it elsewhere, as it does after a click.
// Nothing happens while the field is hidden or disabled. Same shortcut context as `atajo`,
// for the same reason. The field's tooltip and accessible description get the text of
// `textoDeTeclaDeCampo` after what they already said (so call this after anything that sets
// them, such as `alPedirBusqueda`).
void teclaDeCampo(QWidget* ventana, QWidget* campo, const QKeySequence& teclas);

// How `teclaDeCampo` names its keys to the user.
QString textoDeTeclaDeCampo(const QKeySequence& teclas);

// The frame's menu bar answers Alt and a title's underlined letter anywhere in the frame, so
// the same keys of the window with the focus would reach one or the other in turn. Installed
// on the bar, the window's keys win: the menu opens with them only where no window uses them
// (and always with Alt alone or F10, then the letter).
void cederAtajosDeVentanas(QWidget* barraDeMenu);

}  // namespace widgets
