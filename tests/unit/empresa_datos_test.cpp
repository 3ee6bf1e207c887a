// The company window's data work against a real local database.
#include "base_local.h"
#include "reference/empresa_datos.h"

using empresa_datos::DatosEmpresa;
using empresa_datos::Empresa;

namespace {

class EmpresaDatos : public BaseLocal {
protected:
    db::Transaction tempresa{base};
    DatosEmpresa datos{tempresa};

    QString columna(const char* c) { return scalar(QString("select \"%1\" from \"empresa\"").arg(c)); }
};

TEST_F(EmpresaDatos, LoadsTheFirstRowOrEmptyFieldsWithoutOne) {
    const Empresa vacia = datos.cargar();
    EXPECT_EQ(vacia.cuit, "");
    EXPECT_EQ(vacia.nombre, "");
    EXPECT_EQ(vacia.email, "");
    EXPECT_FALSE(tempresa.active());

    exec("insert into \"empresa\" values ('30712345679','COOP NORTE','SARMIENTO 10','LPL','4444','c@n.ar')");
    const Empresa e = datos.cargar();
    EXPECT_EQ(e.cuit, "30712345679");
    EXPECT_EQ(e.nombre, "COOP NORTE");
    EXPECT_EQ(e.domicilio, "SARMIENTO 10");
    EXPECT_EQ(e.localidad, "LPL");
    EXPECT_EQ(e.telefono, "4444");
    EXPECT_EQ(e.email, "c@n.ar");
    EXPECT_FALSE(tempresa.active());
}

TEST_F(EmpresaDatos, LocalityNameByExactCode) {
    struct Caso {
        QString codigo;
        std::optional<QString> nombre;
    };
    const Caso casos[] = {
        {"LPL", QString("LA PLATA")}, {"MDP", QString("MAR DEL PLATA")},
        {"lpl", std::nullopt},  // codes are compared as stored, upper case
        {"ZZZ", std::nullopt},        {"LP", std::nullopt},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(datos.nombreLocalidad(c.codigo), c.nombre) << c.codigo.toStdString();
        EXPECT_FALSE(tempresa.active());
    }
}

TEST_F(EmpresaDatos, SavingTwiceLeavesOneRowWithTheLastValues) {
    exec("insert into \"empresa\" values ('30712345679','VIEJA','','','','')");
    ASSERT_TRUE(datos.grabar({"20123456786", "COOP SUR", "  calle 1 ", "TDL", "11 2233", "sur@coop.ar"}));
    ASSERT_TRUE(datos.grabar({"20123456786", "COOP SUR 2", "  calle 1 ", "TDL", "11 2233", "sur@coop.ar"}));
    EXPECT_FALSE(tempresa.active());
    EXPECT_EQ(count("empresa"), 1);
    EXPECT_EQ(columna("cuit"), "20123456786");
    EXPECT_EQ(columna("nombre"), "COOP SUR 2");
    EXPECT_EQ(columna("domicilio"), "  calle 1 ");  // as given, blanks kept
    EXPECT_EQ(columna("localidad"), "TDL");
    EXPECT_EQ(columna("telefono"), "11 2233");
    EXPECT_EQ(columna("email"), "sur@coop.ar");
}

TEST_F(EmpresaDatos, AnUntypedCuitIsStoredAsElevenBlanks) {
    ASSERT_TRUE(datos.grabar({"           ", "NUEVA", "", "", "", ""}));
    EXPECT_EQ(columna("cuit"), "           ");
}

// A refused insert must not let the deletion of the old row be committed on its own.
TEST_F(EmpresaDatos, RefusedInsertKeepsTheOldRow) {
    exec("insert into \"empresa\" values ('30712345679','COOP NORTE','','','','')");
    exec("alter table \"empresa\" add constraint \"ck_nombre\" check (\"nombre\" <> 'RECHAZADO')");
    EXPECT_FALSE(datos.grabar({"20123456786", "RECHAZADO", "", "", "", ""}));
    EXPECT_FALSE(tempresa.active());
    EXPECT_EQ(count("empresa"), 1);
    EXPECT_EQ(columna("nombre"), "COOP NORTE");
}

TEST_F(EmpresaDatos, FailedCommitRollsBackAndKeepsTheOldRow) {
    exec("insert into \"empresa\" values ('30712345679','COOP NORTE','','','','')");
    commitFallaSi("exists(select 1 from \"empresa\" where \"nombre\" = 'NO CONFIRMA')");
    EXPECT_FALSE(datos.grabar({"20123456786", "NO CONFIRMA", "", "", "", ""}));
    EXPECT_FALSE(tempresa.active());
    EXPECT_EQ(columna("nombre"), "COOP NORTE");
}

}  // namespace
