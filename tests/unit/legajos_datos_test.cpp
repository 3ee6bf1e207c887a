// The employee window's data work against a real local database.
#include "base_local.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "reference/legajos_datos.h"

using legajos_datos::DatosLegajos;
using tablas::Legajo;
using tablas::LegajoConCiudad;

namespace {

// Fixture on BaseLocal's database. Every DatosLegajos call runs through the single transaction
// Tlegajo, so each test can check whether an operation left it open. Tlegajo must be declared
// before datos, because datos is built from it.
class LegajosDatos : public BaseLocal {
protected:
    db::Transaction Tlegajo{base};
    DatosLegajos datos{Tlegajo};

    // Reads one column of one record as text through scalar. The key and column name are pasted
    // into the SQL text, so only fixed test keys go here.
    QString col(const QString& cuil, const char* column) {
        return scalar(QString("select \"%1\" from \"legajos\" where \"cuil\" = '%2'").arg(column, cuil));
    }

    // Fills every field with a distinct non-empty value, including a domicilio padded with blanks.
    // A save and find round trip therefore exposes any column that is dropped, trimmed or swapped.
    static Legajo completo() {
        Legajo l;
        l.cuil = "20123456786";
        l.nombre = "PEREZ JUAN";
        l.tipo_dni = "LC";
        l.nro_dni = "12345678";
        l.nacimiento = QDate(1980, 5, 17);
        l.localidad = "MDP";
        l.categoria = 2;
        l.afiliado = 1;
        l.nro_afiliado = 1;
        l.domicilio = " COLON 123 ";
        l.telefono = "4800100";
        l.fecha_baja = QDate(2023, 11, 30);
        l.fecha_inicio = QDate(2020, 1, 2);
        l.motivo_baja = 1;
        l.mail = "juan@mail.ar";
        l.cbu = "0170001";
        l.celular = "1155554444";
        l.convenio = "130/75";
        l.edificio = "12";
        l.domicilio_laboral = "SARMIENTO 10";
        l.localidad_laboral = "LPL";
        l.telefono_laboral = "4222333";
        l.mail_laboral = "juan@trabajo.ar";
        return l;
    }
};

// Compares field by field, so a failure names the field that differs.
void mismoLegajo(const Legajo& a, const Legajo& b) {
    EXPECT_EQ(a.cuil, b.cuil);
    EXPECT_EQ(a.nombre, b.nombre);
    EXPECT_EQ(a.tipo_dni, b.tipo_dni);
    EXPECT_EQ(a.nro_dni, b.nro_dni);
    EXPECT_EQ(a.nacimiento, b.nacimiento);
    EXPECT_EQ(a.localidad, b.localidad);
    EXPECT_EQ(a.categoria, b.categoria);
    EXPECT_EQ(a.afiliado, b.afiliado);
    EXPECT_EQ(a.nro_afiliado, b.nro_afiliado);
    EXPECT_EQ(a.domicilio, b.domicilio);
    EXPECT_EQ(a.telefono, b.telefono);
    EXPECT_EQ(a.fecha_baja, b.fecha_baja);
    EXPECT_EQ(a.fecha_inicio, b.fecha_inicio);
    EXPECT_EQ(a.motivo_baja, b.motivo_baja);
    EXPECT_EQ(a.mail, b.mail);
    EXPECT_EQ(a.cbu, b.cbu);
    EXPECT_EQ(a.celular, b.celular);
    EXPECT_EQ(a.convenio, b.convenio);
    EXPECT_EQ(a.edificio, b.edificio);
    EXPECT_EQ(a.domicilio_laboral, b.domicilio_laboral);
    EXPECT_EQ(a.localidad_laboral, b.localidad_laboral);
    EXPECT_EQ(a.telefono_laboral, b.telefono_laboral);
    EXPECT_EQ(a.mail_laboral, b.mail_laboral);
}

TEST_F(LegajosDatos, SavedRecordIsFoundWithEveryColumnAndItsLocalityName) {
    ASSERT_TRUE(datos.grabar(completo()));
    // grabar ends its own transaction on success.
    EXPECT_FALSE(Tlegajo.active());
    const std::optional<LegajoConCiudad> l = datos.buscar("20123456786");
    ASSERT_TRUE(l);
    mismoLegajo(l->legajo, completo());
    // The locality code "MDP" is resolved to its name from the localities table of the test
    // database.
    EXPECT_EQ(l->ciudad, "MAR DEL PLATA");
    EXPECT_FALSE(Tlegajo.active());
    // The two columns the window never fills are written as 0.
    EXPECT_EQ(col("20123456786", "empresa"), "0");
    EXPECT_EQ(col("20123456786", "destino"), "0");
}

TEST_F(LegajosDatos, SavingAnExistingKeyReplacesEveryColumn) {
    ASSERT_TRUE(datos.grabar(completo()));
    // An almost empty record with the same key: empty texts, day-zero dates and -1 for unselected
    // choices.
    Legajo otro;
    otro.cuil = "20123456786";
    otro.nombre = "";
    otro.nacimiento = db::dayZero();
    otro.fecha_baja = db::dayZero();
    otro.fecha_inicio = db::dayZero();
    otro.categoria = -1;  // what the window saves with nothing chosen
    otro.afiliado = 0;
    otro.nro_afiliado = 1;
    otro.motivo_baja = -1;
    ASSERT_TRUE(datos.grabar(otro));
    // Saving an existing key overwrites the row instead of adding a second one.
    EXPECT_EQ(count("legajos"), 1);
    const std::optional<LegajoConCiudad> l = datos.buscar("20123456786");
    ASSERT_TRUE(l);
    mismoLegajo(l->legajo, otro);
    // An empty locality code finds no name, and ciudad comes back empty.
    EXPECT_EQ(l->ciudad, "");
    EXPECT_EQ(col("20123456786", "nacimiento"), "30/12/1899");  // day zero, never null
    // Day-zero dates are stored as real dates, so no fecha_baja is written as null.
    EXPECT_EQ(count("legajos", "\"fecha_baja\" is null"), 0);
}

TEST_F(LegajosDatos, UnknownKeyAndNullColumns) {
    EXPECT_FALSE(datos.buscar("20999999995"));
    // Only five columns are given; the others stay null and must still read back without error.
    exec(
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"categoria\",\"motivo_baja\",\"localidad\") "
        "values ('20222222223','NULOS',null,null,'ZZZ')");
    const std::optional<LegajoConCiudad> l = datos.buscar("20222222223");
    ASSERT_TRUE(l);
    // Null reads as nothing, never as a made-up 0 (the window shows nothing as 0).
    EXPECT_EQ(l->legajo.categoria, std::nullopt);
    EXPECT_EQ(l->legajo.motivo_baja, std::nullopt);
    EXPECT_EQ(l->ciudad, "");  // no locality with that code
    // A null date reads as day zero.
    EXPECT_TRUE(db::isDayZero(l->legajo.fecha_baja));
    EXPECT_EQ(l->legajo.mail, "");
    // Eleven blanks, the key of an untouched CUIL field, are looked up like any other key.
    EXPECT_FALSE(datos.buscar("           "));
    EXPECT_FALSE(Tlegajo.active());
}

TEST_F(LegajosDatos, WorkplaceDefaultsComeTrimmedFromTheCompany) {
    // With an empty empresa table there are no workplace defaults.
    EXPECT_FALSE(datos.lugarDeTrabajo());
    // The values are positional and carry leading and trailing blanks, which lugarDeTrabajo must
    // strip.
    exec("insert into \"empresa\" values ('30712345679','COOP','  SARMIENTO 10 ','LPL ',' 4444-5555','c@n.ar')");
    const auto lugar = datos.lugarDeTrabajo();
    ASSERT_TRUE(lugar);
    EXPECT_EQ(lugar->localidad, "LPL");
    EXPECT_EQ(lugar->domicilio, "SARMIENTO 10");
    EXPECT_EQ(lugar->telefono, "4444-5555");
    EXPECT_FALSE(Tlegajo.active());
}

TEST_F(LegajosDatos, LocalityCheck) {
    EXPECT_EQ(datos.nombreLocalidad("AZU"), QString("AZUL"));
    EXPECT_EQ(datos.nombreLocalidad("ZZZ"), std::nullopt);
    // "azu" finds nothing even though "AZU" exists.
    EXPECT_EQ(datos.nombreLocalidad("azu"), std::nullopt);  // codes are compared as stored
    EXPECT_FALSE(Tlegajo.active());
}

TEST_F(LegajosDatos, DeleteCountsOnlyOnceConfirmed) {
    ASSERT_TRUE(datos.grabar(completo()));
    // borrar alone commits nothing. Ending the transaction without confirmar discards the delete,
    // and the record is still there.
    datos.borrar("20123456786");
    Tlegajo.setActive(false);  // not confirmed: undone
    EXPECT_EQ(count("legajos"), 1);
    datos.borrar("20123456786");
    ASSERT_TRUE(datos.confirmar());
    EXPECT_EQ(count("legajos"), 0);
    // A key without a record deletes nothing; confirming an operation that wrote nothing works.
    datos.borrar("20000000001");
    // The second confirmar runs with nothing pending and must still report success.
    EXPECT_TRUE(datos.confirmar());
    EXPECT_TRUE(datos.confirmar());
    EXPECT_FALSE(Tlegajo.active());
}

// The window lets an error of the statement itself reach the general error report and
// leaves its transaction for the next operation to end.
TEST_F(LegajosDatos, StatementErrorIsThrownWithTheTransactionActive) {
    Legajo l = completo();
    // The column holds 40 characters, so the insert itself fails. The DbError escapes grabar and
    // leaves Tlegajo active until the test ends it.
    l.nombre = QString(41, 'X');  // one more than the column holds
    EXPECT_THROW(datos.grabar(l), db::DbError);
    EXPECT_TRUE(Tlegajo.active());
    Tlegajo.setActive(false);
    EXPECT_EQ(count("legajos"), 0);
}

TEST_F(LegajosDatos, FailedCommitRollsBack) {
    // BaseLocal's commitFallaSi makes the commit fail whenever this condition holds. grabar then
    // returns false, rolls back and leaves no row behind.
    commitFallaSi("exists(select 1 from \"legajos\" where \"nombre\" = 'NO CONFIRMA')");
    Legajo l = completo();
    l.nombre = "NO CONFIRMA";
    EXPECT_FALSE(datos.grabar(l));
    EXPECT_FALSE(Tlegajo.active());
    EXPECT_EQ(count("legajos"), 0);
}

}  // namespace
