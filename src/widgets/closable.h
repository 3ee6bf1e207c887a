#pragma once

class QWidget;

namespace widgets {

// A window without a "Salir" button still closes without the mouse: Escape closes it, and
// assistive technology finds a "Cerrar" action on it.
void closeOnEscape(QWidget* form);

// The name of that action.
const char* closeActionName();

}  // namespace widgets
