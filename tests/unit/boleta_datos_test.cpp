// The deposit slip's data work against a real local database.
#include "base_local.h"
#include "data/dates.h"
#include "union/boleta_datos.h"

namespace {

class BoletaDatos : public BaseLocal {
protected:
    db::Transaction timpb{base};
    db::Statement sqlimpb{base, timpb};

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
    const std::vector<boleta_datos::Periodo> p = boleta_datos::leerPeriodos(sqlimpb);
    EXPECT_FALSE(timpb.active());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].periodo, "1223");
    EXPECT_EQ(p[1].periodo, "0324");
    EXPECT_EQ(p[2].periodo, "0124");

    EXPECT_EQ(p[0].fechaLiq, QDate(2024, 1, 5));
    EXPECT_EQ(p[0].importe.toPlainString(), "1234.5");
    EXPECT_TRUE(p[0].enviado);
    EXPECT_EQ(p[0].fechaEnvio, QDate(2024, 1, 8));
    EXPECT_FALSE(p[0].impreso);
    EXPECT_FALSE(p[0].depositado);

    EXPECT_EQ(p[1].importe.toPlainString(), "1234.5678");
    EXPECT_FALSE(p[1].enviado);
    EXPECT_TRUE(db::isDayZero(p[1].fechaEnvio));  // not sent: null
    EXPECT_TRUE(p[1].depositado);
    EXPECT_TRUE(p[2].impreso);
}

TEST_F(BoletaDatos, CompanyOfTheSlip) {
    EXPECT_FALSE(boleta_datos::leerEmpresa(sqlimpb));
    timpb.setActive(false);
    exec("insert into \"empresa\" values ('30712345679','COOP EL TRIGO LTDA','SAN MARTIN 100','LPL','4000','a@b.c')");
    const auto e = boleta_datos::leerEmpresa(sqlimpb);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->razon, "COOP EL TRIGO LTDA");
    EXPECT_EQ(e->cuit, "30712345679");
    EXPECT_TRUE(timpb.active());  // the slip goes on in the same transaction
}

TEST_F(BoletaDatos, AmountOfAPeriod) {
    periodos();
    timpb.setActive(true);
    EXPECT_EQ(boleta_datos::importeDelPeriodo(sqlimpb, "0124").value_or(db::Money()).toPlainString(), "500");
    EXPECT_FALSE(boleta_datos::importeDelPeriodo(sqlimpb, "0224"));
}

TEST_F(BoletaDatos, MarkingPrintedCommitsOnlyThatPeriod) {
    periodos();
    timpb.setActive(true);
    boleta_datos::marcarImpresa(sqlimpb, "1223");
    EXPECT_FALSE(timpb.active());
    EXPECT_EQ(scalar("select \"impresion\" from \"enviado\" where \"periodo\" = '1223'"), "1");
    EXPECT_EQ(count("enviado", "\"impresion\" = 1"), 2);
    boleta_datos::marcarImpresa(sqlimpb, "0524");  // no such period: nothing changes
    EXPECT_EQ(count("enviado", "\"impresion\" = 1"), 2);
}

}  // namespace
