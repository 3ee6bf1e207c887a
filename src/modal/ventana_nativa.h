#pragma once
#include <functional>

class QWidget;

// Another program can destroy one of the program's windows on the display (xdotool
// windowclose, an X client gone wrong). A modal dialog whose window is gone would keep its loop
// running with nothing on screen, and every other window would stay blocked behind it.
namespace modal {

// Watches the display (X11 through xcb; other platforms never report it) for the destruction
// of a top-level window of the program that it did not destroy itself: a dialog ends as if
// cancelled (QDialog::done(Rejected): a choice dialog answers no button), and any other
// window is handed to `otraVentana` (for the main window, "Salir"). Call once, after the
// application exists; a later call replaces the handler.
void vigilarVentanasNativas(std::function<void(QWidget*)> otraVentana);

}  // namespace modal
