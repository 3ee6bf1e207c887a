#include "modal/ventana_nativa.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <xcb/xcb.h>

namespace modal {
namespace {

std::function<void(QWidget*)>& manejador() {
    static std::function<void(QWidget*)> f;
    return f;
}

// The program's own top-level window shown with that native id: one Qt destroys itself has
// lost its id (or the widget) before the notice arrives.
QWidget* ventanaDe(xcb_window_t id) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->internalWinId() == WId(id)) return w;
    return nullptr;
}

void perdida(QWidget* w) {
    if (auto* dialogo = qobject_cast<QDialog*>(w)) {
        dialogo->done(QDialog::Rejected);
        return;
    }
    if (manejador()) manejador()(w);
}

class Filtro : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override {
        if (tipo != "xcb_generic_event_t") return false;
        const auto* evento = static_cast<const xcb_generic_event_t*>(mensaje);
        if ((evento->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
        const auto* destruida = static_cast<const xcb_destroy_notify_event_t*>(mensaje);
        if (QWidget* w = ventanaDe(destruida->window)) {
            // Acted on outside the platform's event handling, which goes on with this event.
            QTimer::singleShot(0, w, [v = QPointer<QWidget>(w)] {
                if (v) perdida(v);
            });
        }
        return false;
    }
};

}  // namespace

void vigilarVentanasNativas(std::function<void(QWidget*)> otraVentana) {
    manejador() = std::move(otraVentana);
    static Filtro filtro;
    static QPointer<QCoreApplication> instalado;
    if (instalado == QCoreApplication::instance()) return;
    instalado = QCoreApplication::instance();
    instalado->installNativeEventFilter(&filtro);
}

}  // namespace modal
