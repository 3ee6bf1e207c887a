// The deposit slip's data work against a real local database.
#include "base_local.h"
#include "data/dates.h"
#include "boletas/boleta_datos.h"

namespace {

class BoletaDatos : public BaseLocal {
protected:
    db::Transaction timpb{base};

    void periodos() {
        exec(
            "insert into \"enviado\" values ('0124','2024-02-05',500,1,'2024-02-10',1,0);"
            "insert into \"enviado\" values ('1223','2024-01-05',1234.5,1,'2024-01-08',0,0);"
            "insert into \"enviado\" values ('0324','2024-04-03',1234.5678,0,null,0,1)");
    }
};

// Descending order of the text "mmaa": by month first, so 1223 comes before the later 0324.
TEST_F(BoletaDatos, PeriodsInDescendingOrderOfTheirText) {
    periodos();
    const std::vector<tablas::Enviado> p = boleta_datos::leerPeriodos(timpb);
    EXPECT_FALSE(timpb.active());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].periodo, "1223");
    EXPECT_EQ(p[1].periodo, "0324");
    EXPECT_EQ(p[2].periodo, "0124");

    EXPECT_EQ(p[0].fecha_liq, QDate(2024, 1, 5));
    EXPECT_EQ(p[0].importe.value_or(db::Money()).toPlainString(), "1234.5");
    EXPECT_EQ(p[0].enviado, 1);
    EXPECT_EQ(p[0].fecha_envio, QDate(2024, 1, 8));
    EXPECT_EQ(p[0].impresion, 0);
    EXPECT_EQ(p[0].depositado, 0);

    EXPECT_EQ(p[1].importe.value_or(db::Money()).toPlainString(), "1234.5678");
    EXPECT_EQ(p[1].enviado, 0);
    EXPECT_TRUE(db::isDayZero(p[1].fecha_envio));  // not sent: null
    EXPECT_EQ(p[1].depositado, 1);
    EXPECT_EQ(p[2].impresion, 1);
}

TEST_F(BoletaDatos, CompanyOfTheSlip) {
    timpb.setActive(true);
    EXPECT_FALSE(boleta_datos::leerEmpresa(timpb));
    timpb.setActive(false);
    exec("insert into \"empresa\" values ('30712345679','COOP EL TRIGO LTDA','SAN MARTIN 100','LPL','4000','a@b.c')");
    timpb.setActive(true);
    const auto e = boleta_datos::leerEmpresa(timpb);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nombre, "COOP EL TRIGO LTDA");
    EXPECT_EQ(e->cuit, "30712345679");
    EXPECT_TRUE(timpb.active());  // the slip goes on in the same transaction
}

TEST_F(BoletaDatos, AmountOfAPeriod) {
    periodos();
    timpb.setActive(true);
    EXPECT_EQ(boleta_datos::importeDelPeriodo(timpb, "0124").value_or(db::Money()).toPlainString(), "500");
    EXPECT_FALSE(boleta_datos::importeDelPeriodo(timpb, "0224"));
}

// The mark is written in the caller's transaction, which the caller commits or rolls back.
TEST_F(BoletaDatos, MarkingPrintedTouchesOnlyThatPeriodInTheCallersTransaction) {
    periodos();
    timpb.setActive(true);
    boleta_datos::marcarImpresa(timpb, "1223");
    EXPECT_TRUE(timpb.active());
    timpb.rollback();
    EXPECT_EQ(scalar("select \"impresion\" from \"enviado\" where \"periodo\" = '1223'"), "0");
    timpb.setActive(true);
    boleta_datos::marcarImpresa(timpb, "1223");
    timpb.commit();
    EXPECT_EQ(scalar("select \"impresion\" from \"enviado\" where \"periodo\" = '1223'"), "1");
    EXPECT_EQ(count("enviado", "\"impresion\" = 1"), 2);
    timpb.setActive(true);
    boleta_datos::marcarImpresa(timpb, "0524");  // no such period: nothing changes
    timpb.commit();
    EXPECT_EQ(count("enviado", "\"impresion\" = 1"), 2);
}

}  // namespace
