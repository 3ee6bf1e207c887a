#include "settlement/rxliq.h"

namespace settlement {

std::vector<memtable::FieldDef> camposRxliq() {
    using memtable::FieldType;
    const QString montos = QStringLiteral("###,##0.00");
    return {
        {QStringLiteral("cuil"), FieldType::Text, 13, {}},
        {QStringLiteral("nombre"), FieldType::Text, 40, {}},
        {QStringLiteral("sueldo"), FieldType::Currency, 0, QStringLiteral("currency")},
        {QStringLiteral("cta_sind"), FieldType::Currency, 0, montos},
        {QStringLiteral("cont_sol"), FieldType::Currency, 0, montos},
        {QStringLiteral("servicios"), FieldType::Currency, 0, montos},
        {QStringLiteral("afiliado"), FieldType::Boolean, 0, {}},
        {QStringLiteral("ajustes"), FieldType::Currency, 0, montos},
        {QStringLiteral("total"), FieldType::Currency, 0, montos},
    };
}

}  // namespace settlement
