// The employee table's module against a real local database: what is written is what is
// read back, by both reads, and a column without a value stays without one.
#include <ostream>

#include "base_local.h"
#include "data/dates.h"
#include "tablas/legajos.h"

using tablas::Legajo;

namespace tablas {
// A failed comparison shows the row's columns.
void PrintTo(const Legajo& l, std::ostream* os) {
    auto n = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("nada"); };
    const QStringList columnas{l.cuil,
                               l.nombre,
                               n(l.empresa),
                               l.tipo_dni,
                               l.nro_dni,
                               l.nacimiento.toString(Qt::ISODate),
                               l.localidad,
                               n(l.destino),
                               n(l.categoria),
                               n(l.afiliado),
                               n(l.nro_afiliado),
                               l.domicilio,
                               l.telefono,
                               l.fecha_baja.toString(Qt::ISODate),
                               l.fecha_inicio.toString(Qt::ISODate),
                               n(l.motivo_baja),
                               l.mail,
                               l.cbu,
                               l.celular,
                               l.convenio,
                               l.edificio,
                               l.domicilio_laboral,
                               l.localidad_laboral,
                               l.telefono_laboral,
                               l.mail_laboral};
    *os << columnas.join('|').toStdString();
}
}  // namespace tablas

namespace {

class TablaLegajos : public BaseLocal {
protected:
    db::Transaction tx{base};

    void grabar(const Legajo& l) {
        tx.setActive(true);
        tablas::legajos::grabar(tx, l);
        tx.commit();
    }
    std::optional<tablas::LegajoConCiudad> conCiudad(const QString& cuil) {
        const db::RollbackOnExit fin(tx);
        tx.setActive(true);
        return tablas::legajos::conCiudad(tx, cuil);
    }
    std::vector<Legajo> todos() {
        const db::RollbackOnExit fin(tx);
        tx.setActive(true);
        return tablas::legajos::todos(tx);
    }
};

// A null integer column reads as nothing and a stored 0 as 0: the window and the sending tell
// them apart (a missing leaving reason is not reason 0, "Renuncia Laboral").
TEST_F(TablaLegajos, NullIntegerColumnsReadAsNothingAndZeroAsZero) {
    struct Caso {
        const char* cuil;
        const char* valor;  // the SQL literal stored in every integer column
        std::optional<qint64> leido;
    };
    const Caso casos[] = {{"20111111112", "null", std::nullopt}, {"20222222223", "0", 0}, {"20333333334", "-1", -1}};
    for (const Caso& c : casos)
        exec(QString("insert into \"legajos\" (\"cuil\",\"empresa\",\"destino\",\"categoria\",\"afiliado\","
                     "\"nro_afiliado\",\"motivo_baja\") values ('%1',%2,%2,%2,%2,%2,%2)")
                 .arg(c.cuil, c.valor));
    const std::vector<Legajo> leidos = todos();
    ASSERT_EQ(leidos.size(), std::size(casos));
    for (const Caso& c : casos) {
        const auto r = conCiudad(c.cuil);
        ASSERT_TRUE(r) << c.cuil;
        const Legajo& l = r->legajo;
        for (const std::optional<qint64>& v :
             {l.empresa, l.destino, l.categoria, l.afiliado, l.nro_afiliado, l.motivo_baja})
            EXPECT_EQ(v, c.leido) << c.cuil;
        const auto mismo =
            std::find_if(leidos.begin(), leidos.end(), [&](const Legajo& x) { return x.cuil == c.cuil; });
        ASSERT_NE(mismo, leidos.end()) << c.cuil;
        EXPECT_EQ(*mismo, l) << c.cuil;  // both reads give the same row
    }
}

// Saving writes nothing as null and replaces every column; company and destination are 0
// whatever the row held, and a date without a value is day zero.
TEST_F(TablaLegajos, SavedRowReadsBackAsWritten) {
    Legajo l;
    l.cuil = "20123456786";
    l.nombre = "PEREZ JUAN";
    l.empresa = 7;
    l.destino = 9;
    l.categoria = 2;
    l.afiliado = 1;
    l.localidad = "MDP";
    l.nacimiento = QDate(1980, 5, 17);
    grabar(l);
    Legajo sinValores;
    sinValores.cuil = l.cuil;
    sinValores.nombre = "PEREZ JUAN";
    sinValores.localidad = "MDP";
    sinValores.nacimiento = QDate(1980, 5, 17);
    grabar(sinValores);
    EXPECT_EQ(count("legajos", "\"categoria\" is null and \"afiliado\" is null and \"motivo_baja\" is null"), 1);
    const auto r = conCiudad(l.cuil);
    ASSERT_TRUE(r);
    Legajo esperado = sinValores;
    esperado.empresa = 0;
    esperado.destino = 0;
    esperado.fecha_baja = db::dayZero();
    esperado.fecha_inicio = db::dayZero();
    EXPECT_EQ(r->legajo, esperado);
    EXPECT_EQ(r->ciudad, "MAR DEL PLATA");
    EXPECT_EQ(todos(), std::vector<Legajo>{esperado});
}

}  // namespace
