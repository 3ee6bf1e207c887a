#include "app/window_registry.h"

#include <QEvent>
#include <QHash>
#include <QPointer>

#include "modal/modal.h"

#include "reference/conceptos.h"
#include "reference/empresa.h"
#include "reference/legajos.h"
#include "reference/localidad.h"
#include "settlement/liquidacion.h"
#include "settlement/resumen.h"
#include "settlement/vcheque.h"
#include "boletas/envboleta.h"
#include "envio/exporta.h"
#include "boletas/impboleta.h"
#include "vencimientos/tasas.h"
#include "vencimientos/vencimientos.h"

namespace windows {

template <typename T>
static QWidget* make() {
    return new T(nullptr);
}

std::function<QWidget*()> factory(const QString& className) {
    // One line per addition keeps the table easy to merge.
    // clang-format off
    static const QHash<QString, std::function<QWidget*()>> table = {
        {"TFempresas", make<TFempresas>},   {"TFlocalidad", make<TFlocalidad>},     {"TFlegajos", make<TFlegajos>},
        {"TFconceptos", make<TFconceptos>}, {"TFliquidacion", make<TFliquidacion>}, {"TFvcheque", make<TFvcheque>},
        {"TFexporta", make<TFexporta>},     {"TFimpboleta", make<TFimpboleta>},     {"TFenvboleta", make<TFenvboleta>},
        {"TFresumen", make<TFresumen>},
        {"TFvencimientos", make<TFvencimientos>}, {"TFtasas", make<TFtasas>},
    };
    // clang-format on
    return table.value(className, [] { return static_cast<QWidget*>(nullptr); });
}

namespace {

// Deletes `target` once control is back in the event loop that the current handler was called
// from, and no modal interaction runs. A fresh object's deferred deletion carries that loop
// level (the window's own deleteLater() can be posted only once, and that one was spent).
void borrarAlVolver(const QPointer<QObject>& target) {
    auto* mensajero = new QObject;
    QObject::connect(mensajero, &QObject::destroyed, [target] {
        if (!target) return;
        if (modal::ocupado())
            modal::cuandoLibre([target] { borrarAlVolver(target); });
        else
            delete target.data();
    });
    mensajero->deleteLater();
}

class BorradoSeguro : public QObject {
public:
    explicit BorradoSeguro(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete || !modal::ocupado()) return false;
        modal::cuandoLibre([target = QPointer<QObject>(watched)] { borrarAlVolver(target); });
        return true;
    }
};

}  // namespace

void liberarAlCerrar(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    new BorradoSeguro(window);
}

}  // namespace windows
