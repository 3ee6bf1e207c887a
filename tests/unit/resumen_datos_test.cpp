// The year's summary read from a real local database, and the chart's bars.
#include <gtest/gtest.h>

#include "base_local.h"
#include "settlement/resumen_datos.h"

using namespace settlement;

namespace {

QString enviado(const QString& p, double importe, int env, const QString& fecha, int impreso) {
    return QString("insert into \"enviado\" values ('%1','2024-01-05',%2,%3,%4,%5,0);")
        .arg(p)
        .arg(importe)
        .arg(env)
        .arg(fecha.isEmpty() ? QString("null") : "'" + fecha + "'")
        .arg(impreso);
}

QString linea(const QString& p, const QString& cuil, double cs, double csol) {
    return QString("insert into \"liquidacion\" values ('%1','%2',1000,%3,%4,7,0,0);").arg(p, cuil).arg(cs).arg(csol);
}

class ResumenDatos : public BaseLocal {
protected:
    db::Transaction tr{base};
};

TEST(ResumenReglas, ChronologicalOrderAndShownForm) {
    const struct {
        const char* periodo;
        int orden;
        const char* mostrado;
    } casos[] = {
        {"0324", 202403, "03/2024"}, {"1223", 202312, "12/2023"}, {"0124", 202401, "01/2024"},
        {"0100", 200001, "01/2000"}, {"12", 0, "12/20"},          {"ab24", 0, "ab/2024"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ordenCronologico(c.periodo), c.orden) << c.periodo;
        EXPECT_EQ(periodoMostrado(c.periodo), QString(c.mostrado)) << c.periodo;
    }
    EXPECT_LT(ordenCronologico("1223"), ordenCronologico("0124"));  // the text would say otherwise
}

TEST(ResumenReglas, BarsStandOnTheBottomInProportion) {
    const QRectF area(10, 20, 300, 100);
    const std::vector<QRectF> b = barrasGrafico(area, {50, 100, 0, -5, 25});
    ASSERT_EQ(b.size(), 5u);
    const double alturas[] = {50, 100, 0, 0, 25};
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_DOUBLE_EQ(b[i].height(), alturas[i]) << i;
        EXPECT_DOUBLE_EQ(b[i].bottom(), area.bottom()) << i;
        EXPECT_GE(b[i].left(), area.left() + 60.0 * double(i)) << i;  // each in its own slot, in order
        EXPECT_LE(b[i].right(), area.left() + 60.0 * double(i + 1)) << i;
    }
    // One month is drawn as wide as a month of a full year, not as a block over the area.
    const std::vector<QRectF> uno = barrasGrafico(area, {80});
    ASSERT_EQ(uno.size(), 1u);
    EXPECT_DOUBLE_EQ(uno[0].width(), 300.0 / 12 * 0.7);
    EXPECT_DOUBLE_EQ(uno[0].center().x(), area.center().x());
    EXPECT_TRUE(barrasGrafico(area, {}).empty());
    for (const QRectF& r : barrasGrafico(area, {0, 0})) EXPECT_DOUBLE_EQ(r.height(), 0);  // nothing to scale by
}

TEST_F(ResumenDatos, EmptyWhenNothingSaved) { EXPECT_TRUE(leerResumen(tr).empty()); }

TEST_F(ResumenDatos, LastPeriodsInTimeWithTheirWithholdings) {
    QString sql;
    // 26 months from January 2022 to February 2024, stored in no particular order.
    QStringList periodos;
    for (int i = 0; i < 26; ++i) {
        const int mes = i % 12 + 1, anio = 22 + i / 12;
        periodos << QString("%1%2").arg(mes, 2, 10, QChar('0')).arg(anio, 2, 10, QChar('0'));
    }
    std::reverse(periodos.begin() + 5, periodos.end() - 3);
    for (const QString& p : periodos) sql += enviado(p, 100 + ordenCronologico(p) % 100, 0, "", 0);
    exec(sql);
    exec(
        "update \"enviado\" set \"enviado\" = 1, \"fecha_envio\" = '2024-02-10', \"impresion\" = 1 where \"periodo\" = "
        "'0124';" +
        linea("0124", "20111111112", 20, 15.5) + linea("0124", "20222222223", 0, 15.25) +
        linea("0224", "20111111112", 1, 2));

    const std::vector<FilaResumen> filas = leerResumen(tr);
    ASSERT_EQ(filas.size(), 24u);
    EXPECT_EQ(filas.front().periodo, "0224");
    EXPECT_EQ(filas[1].periodo, "0124");
    EXPECT_EQ(filas[2].periodo, "1223");
    EXPECT_EQ(filas.back().periodo, "0322");  // January and February 2022 are left out
    for (size_t i = 1; i < filas.size(); ++i)
        EXPECT_GT(ordenCronologico(filas[i - 1].periodo), ordenCronologico(filas[i].periodo));

    const FilaResumen& enero = filas[1];
    EXPECT_EQ(enero.columnas.cuotaSindical, db::Money::parse("20"));
    EXPECT_EQ(enero.columnas.contribucionSolidaria, db::Money::parse("30.75"));
    // The total is the deposit of the stored lines, whatever "enviado" held (101 here), and
    // the row adds up.
    EXPECT_EQ(enero.columnas.servicios, db::Money::parse("14"));
    EXPECT_EQ(enero.total, db::Money::parse("64.75"));
    EXPECT_EQ(enero.total, enero.columnas.cuotaSindical + enero.columnas.contribucionSolidaria +
                               enero.columnas.servicios + enero.columnas.ajustes);
    EXPECT_TRUE(enero.enviado);
    EXPECT_EQ(enero.fechaEnvio, QDate(2024, 2, 10));
    EXPECT_TRUE(enero.impreso);
    const FilaResumen& diciembre = filas[2];  // no stored lines: nothing withheld
    EXPECT_EQ(diciembre.columnas.cuotaSindical, db::Money());
    EXPECT_EQ(diciembre.columnas.contribucionSolidaria, db::Money());
    EXPECT_FALSE(diciembre.enviado);
    EXPECT_FALSE(diciembre.impreso);
    EXPECT_FALSE(tr.active());

    EXPECT_EQ(leerResumen(tr, 3).size(), 3u);
}

}  // namespace
