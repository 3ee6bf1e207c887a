#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace widgets {

// What a field that opens a search says to the user (tooltip) and to assistive technology
// (accessible description).
QString textoDeBusqueda();

// A field whose value is usually chosen in a search dialog: a double click, F2 or Alt+Down
// in it runs `abrir` and goes no further; every other key reaches the field as before. The
// field's accessible description and tooltip tell how to open the search, so that keyboard
// and screen-reader users find it too. Owned by `campo`.
//
// Event filters run last-installed first: a window that screens the field's keys itself
// installs its own filter after this one, and the search keys reach this one only when the
// window lets them through.
void alPedirBusqueda(QWidget* campo, std::function<void()> abrir);

}  // namespace widgets
