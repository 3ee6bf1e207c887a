#include "core/error_report.h"

#include "data/dberror.h"
#include "modal/modal.h"

void reportUnhandledError(const std::exception& e) {
    // A common cause is named in Spanish first; the error's own text follows for support.
    modal::error(QApplication::activeWindow(), db::textoParaUsuario(e));
}

bool NorvaliaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportUnhandledError(e);
    } catch (...) {
        reportUnhandledError(std::runtime_error("Error desconocido."));
    }
    return false;
}
