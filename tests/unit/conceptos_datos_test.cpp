// The concepts window's data work against a real local database (seeded with 5916 and 5935).
#include "base_local.h"
#include "data/dberror.h"
#include "reference/conceptos_datos.h"

using conceptos_datos::Concepto;
using conceptos_datos::DatosConceptos;

namespace {

class ConceptosDatos : public BaseLocal {
protected:
    db::Transaction Tconcepto{base};
    DatosConceptos datos{Tconcepto};
};

TEST_F(ConceptosDatos, LoadsByCode) {
    const std::optional<Concepto> c = datos.cargar("5916");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nombre, "CUOTA SINDICAL");
    EXPECT_EQ(c->valor.toPlainString(), "2");
    EXPECT_TRUE(c->afiliados);
    EXPECT_FALSE(datos.cargar("5935")->afiliados);
    EXPECT_FALSE(datos.cargar("1234"));
    EXPECT_FALSE(Tconcepto.active());
    // Any non-zero flag counts as ticked.
    exec("insert into \"conceptos\" values (77, 'RARO', 1, 5)");
    EXPECT_TRUE(datos.cargar("77")->afiliados);
}

TEST_F(ConceptosDatos, SaveAddsOrReplacesByCode) {
    ASSERT_TRUE(datos.grabar({"5916", "CUOTA NUEVA", db::Money::parse("2.1235"), false}));
    ASSERT_TRUE(datos.grabar({"12", "OTRO", db::Money::parse("0.5"), true}));
    EXPECT_FALSE(Tconcepto.active());
    EXPECT_EQ(count("conceptos"), 3);
    const std::optional<Concepto> c = datos.cargar("5916");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nombre, "CUOTA NUEVA");
    EXPECT_EQ(c->valor.toPlainString(), "2.1235");
    EXPECT_FALSE(c->afiliados);
    EXPECT_EQ(datos.cargar("12")->valor.toPlainString(), "0.5");
}

TEST_F(ConceptosDatos, DeleteByCode) {
    ASSERT_TRUE(datos.borrar("5935"));
    EXPECT_EQ(count("conceptos"), 1);
    EXPECT_FALSE(datos.cargar("5935"));
    ASSERT_TRUE(datos.borrar("4321"));  // no such concept: nothing deleted, no error
    EXPECT_EQ(count("conceptos"), 1);
    EXPECT_FALSE(Tconcepto.active());
}

// The code is bound as a parameter: a quote inside it cannot end a literal and reach other
// rows; a code that is no whole number is refused by the engine.
TEST_F(ConceptosDatos, QuotedCodeStaysOneLiteral) {
    for (const QString& codigo : {QString("1' or '1'='1"), QString("5916'--")}) {
        EXPECT_THROW(datos.borrar(codigo), db::DbError) << codigo.toStdString();  // not a whole number
        Tconcepto.setActive(false);
        EXPECT_EQ(count("conceptos"), 2);
        EXPECT_THROW(datos.cargar(codigo), db::DbError);
        EXPECT_FALSE(Tconcepto.active());
    }
}

TEST_F(ConceptosDatos, FailedCommitRollsBack) {
    commitFallaSi("exists(select 1 from \"conceptos\" where \"nombre\" = 'NO CONFIRMA')");
    EXPECT_FALSE(datos.grabar({"5916", "NO CONFIRMA", db::Money::parse("3"), true}));
    EXPECT_FALSE(Tconcepto.active());
    EXPECT_EQ(datos.cargar("5916")->nombre, "CUOTA SINDICAL");
}

}  // namespace
