#include "core/error_report.h"

#include "data/dberror.h"
#include "modal/modal.h"

void reportUnhandledError(const std::exception& e) {
    const auto* dbe = dynamic_cast<const db::DbError*>(&e);
    const QString text = dbe ? dbe->message() : QString::fromUtf8(e.what());
    modal::error(QApplication::activeWindow(), text);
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
