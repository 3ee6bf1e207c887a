/*
 * Adds up the deposited amounts of a line, skipping those kImportes marks as not deposited, and
 * moves a row between its read form, where NULL is nothing, and its stored form.
 */
#include "reglas/importes.h"

namespace reglas {

db::Money importeDeposito(const Importes& sumas) {
    db::Money deposito;
    for (std::size_t i = 0; i < kCantidadImportes; ++i)
        if (kImportes[i].deposita) deposito += sumas[i].roundedToCents();
    return deposito;
}

db::Decimal totalLinea(const ImportesExactos& linea) {
    db::Decimal total;
    for (std::size_t i = 0; i < kCantidadImportes; ++i)
        if (kImportes[i].deposita) total += linea[i];
    return total;
}

db::Money totalLinea(const Importes& linea) {
    db::Money total;
    for (std::size_t i = 0; i < kCantidadImportes; ++i)
        if (kImportes[i].deposita) total += linea[i];
    return total;
}

Importes valores(const ImportesLeidos& leidos) {
    // A NULL column reads as zero.
    return leidos.convertidos<db::Money>([](const std::optional<db::Money>& m) { return m.value_or(db::Money()); });
}

ImportesLeidos conValor(const Importes& importes) {
    return importes.convertidos<std::optional<db::Money>>([](db::Money m) { return std::optional<db::Money>(m); });
}

}  // namespace reglas
