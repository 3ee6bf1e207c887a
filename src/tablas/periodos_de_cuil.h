#pragma once
#include <QString>
#include <vector>

namespace db {
class Transaction;
}

// The saved periods that hold a line of one CUIL, with their sent flag (tables "liquidacion"
// and "enviado", read only).
namespace periodos_de_cuil {

struct Fila {
    QString periodo;
    bool enviado = false;
};
std::vector<Fila> leer(db::Transaction& tr, const QString& cuil);

}  // namespace periodos_de_cuil
