/*
 * Describes the worksheet's in-memory table fields and finds the column index of each amount
 * listed in kImportes. It also creates the read-only total boxes under the grid. TotalesHoja keeps
 * those boxes in step with the table through the model's signals. It caches each row's
 * contribution in aportes_, one entry per table row, so an edited row subtracts its old
 * contribution and adds the new one instead of summing every row again. Inserts and removals keep
 * the cache aligned with the rows, and a model reset rebuilds it all.
 */
#include "settlement/rxliq.h"

#include <algorithm>

#include "memtable/grid.h"

namespace settlement {

// The order of this list fixes the column indexes that camposImportes looks up. The salary uses
// the "currency" format; the other amounts use the montos mask.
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

const std::array<int, reglas::kCantidadImportes>& camposImportes() {
    // Computed once on first use and then shared. A kImportes name with no matching field gets the
    // number of fields as its index.
    static const std::array<int, reglas::kCantidadImportes> campos = [] {
        const std::vector<memtable::FieldDef> defs = camposRxliq();
        std::array<int, reglas::kCantidadImportes> c{};
        for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i) {
            const QString nombre = QString::fromLatin1(reglas::kImportes[i].campo);
            c[i] = int(std::find_if(defs.begin(), defs.end(), [&](const auto& f) { return f.name == nombre; }) -
                       defs.begin());
        }
        return c;
    }();
    return campos;
}

QStringList camposDeImporte() {
    // Every Currency field in table order, the salary and the total included.
    QStringList campos;
    for (const memtable::FieldDef& f : camposRxliq())
        if (f.type == memtable::FieldType::Currency) campos << f.name;
    return campos;
}

namespace {

memtable::NumberEdit* cajaTotal(QWidget* parent, const char* name, const QString& nombreAccesible, UbicacionCaja u) {
    auto* e = new memtable::NumberEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The vertical position and height are fixed; only the left edge and width come from the
    // caller's layout.
    e->setGeometry(u.izquierda, 263, u.ancho, 21);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    // Read-only and unfocusable, and a zero shows as an empty box.
    e->setZeroEmpty(true);
    e->setAccessibleName(nombreAccesible);
    return e;
}

}  // namespace

CajasTotales crearCajasTotales(QWidget* parent, const UbicacionCaja (&u)[5]) {
    // The layout entries go in the order cuota, contribución, servicios, ajustes, total; the total
    // box is named FloatEdit4, but it takes u[4].
    return {cajaTotal(parent, "FloatEdit1", QStringLiteral("Total Cta.Sindical"), u[0]),
            cajaTotal(parent, "FloatEdit2", QStringLiteral("Total Cont.Solidaria"), u[1]),
            cajaTotal(parent, "FloatEdit3", QStringLiteral("Total Servicios"), u[2]),
            cajaTotal(parent, "FloatEdit5", QStringLiteral("Total Ajustes"), u[3]),
            cajaTotal(parent, "FloatEdit4", QStringLiteral("Total"), u[4])};
}

void CajasTotales::mostrar(const Totales& t) const {
    cuotaSindical->setValue(t.columnas.cuotaSindical);
    contribucionSolidaria->setValue(t.columnas.contribucionSolidaria);
    servicios->setValue(t.columnas.servicios);
    ajustes->setValue(t.columnas.ajustes);
    total->setValue(t.total);
}

std::vector<std::pair<QWidget*, QString>> CajasTotales::bajoColumnas() const {
    // Pairs each box with a field name from camposRxliq.
    return {{cuotaSindical, QStringLiteral("cta_sind")},
            {contribucionSolidaria, QStringLiteral("cont_sol")},
            {servicios, QStringLiteral("servicios")},
            {ajustes, QStringLiteral("ajustes")},
            {total, QStringLiteral("total")}};
}

TotalesHoja::TotalesHoja(memtable::MemTable* lineas, const CajasTotales& cajas, QObject* parent)
    : QObject(parent), lineas_(lineas), cajas_(cajas) {
    // Every changed row in the range is recounted, and the boxes are refreshed once afterwards.
    connect(lineas_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        for (int r = a.row(); r <= b.row(); ++r) cambioFila(r);
        cajas_.mostrar(totales_);
    });
    connect(lineas_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        const int nuevas = last - first + 1;
        // Empty entries are inserted first, so cambioFila passes its bounds check and finds the
        // new row's contribution different from zero, then adds it.
        aportes_.insert(aportes_.begin() + first, size_t(nuevas), reglas::Importes{});
        for (int r = first; r <= last; ++r) cambioFila(r);
        cajas_.mostrar(totales_);
    });
    connect(lineas_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Uses the cached contributions rather than reading the rows, then drops them so the cache
        // lines up with the rows that remain.
        for (int r = first; r <= last; ++r) totales_.quitar(aportes_[size_t(r)]);
        aportes_.erase(aportes_.begin() + first, aportes_.begin() + last + 1);
        cajas_.mostrar(totales_);
    });
    // After a reset no row can be matched to its cached entry, so everything is counted again.
    connect(lineas_, &QAbstractItemModel::modelReset, this, [this] { recontar(); });
}

reglas::Importes TotalesHoja::aporteDeFila(int row) const {
    // Each amount in kImportes is read as an exact currency value from its column and converted
    // into the row's contribution.
    reglas::ImportesExactos linea;
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        linea[i] = lineas_->asCurrency(row, camposImportes()[i]);
    return aporteDe(linea);
}

void TotalesHoja::cambioFila(int row) {
    // Rows outside the cache are ignored.
    if (row < 0 || size_t(row) >= aportes_.size()) return;
    const reglas::Importes nuevo = aporteDeFila(row);
    reglas::Importes& anterior = aportes_[size_t(row)];
    // An unchanged contribution leaves the totals as they are.
    if (nuevo == anterior) return;
    totales_.quitar(anterior);
    totales_.agregar(nuevo);
    anterior = nuevo;
}

void TotalesHoja::recontar() {
    const int n = lineas_->recordCount();
    aportes_.assign(size_t(n), reglas::Importes{});
    // Starts from empty totals, so nothing from the earlier contents survives the recount.
    totales_ = Totales();
    for (int r = 0; r < n; ++r) {
        aportes_[size_t(r)] = aporteDeFila(r);
        totales_.agregar(aportes_[size_t(r)]);
    }
    cajas_.mostrar(totales_);
}

}  // namespace settlement
