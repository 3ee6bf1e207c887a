#include "app/window_registry.h"

#include <QHash>

#include "reference/conceptos.h"
#include "reference/empresa.h"
#include "reference/legajos.h"
#include "reference/localidad.h"
#include "settlement/liquidacion.h"
#include "settlement/vcheque.h"
#include "union/envboleta.h"
#include "union/exporta.h"
#include "union/impboleta.h"

namespace windows {

template <typename T>
static QWidget* make() { return new T(nullptr); }

std::function<QWidget*()> factory(const QString& className) {
    static const QHash<QString, std::function<QWidget*()>> table = {
        {"TFempresas", make<TFempresas>},
        {"TFlocalidad", make<TFlocalidad>},
        {"TFlegajos", make<TFlegajos>},
        {"TFconceptos", make<TFconceptos>},
        {"TFliquidacion", make<TFliquidacion>},
        {"TFvcheque", make<TFvcheque>},
        {"TFexporta", make<TFexporta>},
        {"TFimpboleta", make<TFimpboleta>},
        {"TFenvboleta", make<TFenvboleta>},
    };
    return table.value(className, [] { return static_cast<QWidget*>(nullptr); });
}

}  // namespace windows
