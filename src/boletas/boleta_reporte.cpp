/*
 * Turns a slip into the report engine's input: one alias, "BB", holding a single record whose
 * named fields carry the slip's values.
 */
#include "boletas/boleta_reporte.h"

namespace boleta {

report::Data reportData(const Boleta& b) {
    report::Data data;
    // The alias maps to a list with one map, so the report sees exactly one record. A slip field
    // that is empty still appears in the record, with its empty value.
    data.aliases.insert(QStringLiteral("BB"), {QVariantMap{
                                                  {QStringLiteral("razon"), b.razon},
                                                  {QStringLiteral("cuit"), b.cuit},
                                                  {QStringLiteral("periodo"), b.periodo},
                                                  {QStringLiteral("vence"), b.vence},
                                                  {QStringLiteral("importe"), b.importe},
                                                  {QStringLiteral("barra"), b.barra},
                                                  {QStringLiteral("aviso"), b.aviso},
                                                  {QStringLiteral("marca"), b.marca},
                                              }});
    return data;
}

}  // namespace boleta
