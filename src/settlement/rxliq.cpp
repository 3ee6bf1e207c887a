#include "settlement/rxliq.h"

#include "memtable/grid.h"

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

namespace {

memtable::NumberEdit* cajaTotal(QWidget* parent, const char* name, const QString& nombreAccesible, UbicacionCaja u) {
    auto* e = new memtable::NumberEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(u.izquierda, 263, u.ancho, 21);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    e->setZeroEmpty(true);
    e->setAccessibleName(nombreAccesible);
    return e;
}

}  // namespace

CajasTotales crearCajasTotales(QWidget* parent, const UbicacionCaja (&u)[5]) {
    return {cajaTotal(parent, "FloatEdit1", QStringLiteral("Total Cta.Sindical"), u[0]),
            cajaTotal(parent, "FloatEdit2", QStringLiteral("Total Cont.Solidaria"), u[1]),
            cajaTotal(parent, "FloatEdit3", QStringLiteral("Total Servicios"), u[2]),
            cajaTotal(parent, "FloatEdit5", QStringLiteral("Total Ajustes"), u[3]),
            cajaTotal(parent, "FloatEdit4", QStringLiteral("Total"), u[4])};
}

void CajasTotales::mostrar(const Totales& t) const {
    cuotaSindical->setValue(t.cuotaSindical.toDouble());
    contribucionSolidaria->setValue(t.contribucionSolidaria.toDouble());
    servicios->setValue(t.servicios.toDouble());
    ajustes->setValue(t.ajustes.toDouble());
    total->setValue(t.total.toDouble());
}

}  // namespace settlement
