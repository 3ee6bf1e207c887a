#pragma once
#include <QString>

namespace widgets {

// The smallest width at which a window manager shows `titulo` whole in a dialog's title bar:
// the title in a bold title-bar font, and room for the bar's icon and buttons. Message boxes and
// dialogs open at least this wide, so "Retenciones NORVALIA" is never cut to "Retencio...".
int anchoParaTitulo(const QString& titulo);

}  // namespace widgets
