#pragma once
#include <QObject>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

#include "memtable/memtable.h"
#include "reglas/retenciones.h"

class QWidget;
namespace memtable {
class NumberEdit;
}

// The settlement lines as the worksheet and the detail window hold them.
namespace settlement {

// Field positions of Rxliq, in the table's order (each amount's field name in reglas::kImportes).
namespace rxliq {
enum Campo { cuil, nombre, sueldo, cta_sind, cont_sol, servicios, afiliado, ajustes, total };
}

std::vector<memtable::FieldDef> camposRxliq();
// The field of each amount of reglas::kImportes, in that order.
const std::array<int, reglas::kCantidadImportes>& camposImportes();
// The fields of Rxliq that hold amounts.
QStringList camposDeImporte();

// The five read-only boxes under the lines' grid, each under the column it adds up and named
// after it for screen readers (they have no label of their own).
struct CajasTotales {
    memtable::NumberEdit* cuotaSindical;          // FloatEdit1
    memtable::NumberEdit* contribucionSolidaria;  // FloatEdit2
    memtable::NumberEdit* servicios;              // FloatEdit3
    memtable::NumberEdit* ajustes;                // FloatEdit5
    memtable::NumberEdit* total;                  // FloatEdit4

    void mostrar(const Totales& t) const;
    // Each box with the field of the column it stands under.
    std::vector<std::pair<QWidget*, QString>> bajoColumnas() const;
};

// Left edge and width of each box, in the order of CajasTotales.
struct UbicacionCaja {
    int izquierda;
    int ancho;
};
CajasTotales crearCajasTotales(QWidget* parent, const UbicacionCaja (&ubicaciones)[5]);

// The totals of a table of Rxliq lines, kept up to date as its lines change: a changed line
// takes its former amounts out of the sums and puts its new ones in, a line added or removed
// does the same, and a reset of the table (bulk changes, done with its controls disabled)
// counts every line again. An edit costs the same however long the worksheet is.
class TotalesHoja : public QObject {
public:
    TotalesHoja(memtable::MemTable* lineas, const CajasTotales& cajas, QObject* parent = nullptr);

    const Totales& totales() const { return totales_; }
    // Counts every line again and shows the result.
    void recontar();

private:
    reglas::Importes aporteDeFila(int row) const;
    void cambioFila(int row);

    memtable::MemTable* lineas_;
    CajasTotales cajas_;
    std::vector<reglas::Importes> aportes_;  // what each line has put into totales_, by row
    Totales totales_;
};

}  // namespace settlement
