/*
 * Tests that the fixed list of amounts, kImportes, drives every place the program names or adds
 * them: the SQL texts for the settlement and block tables, the export line, the worksheet fields
 * and the arithmetic on Importes. Each test compares generated output with literal expected text
 * or values. Any change to an amount's name, order or count fails here before it reaches the
 * server or the database. Name lists are checked one NombreImporte member at a time, and each
 * amount's worksheet field is found through settlement::camposImportes().
 */
#include <gtest/gtest.h>

#include <QSet>

#include "envio/exportfile.h"
#include "norvalia/norvalia_store.h"
#include "reglas/importes.h"
#include "settlement/rxliq.h"
#include "tablas/liquidacion.h"

using namespace db::literales;
using reglas::Importes;
using reglas::kCantidadImportes;
using reglas::kImportes;

// The statements built from the amounts' names are the texts the union's server and the local
// database have always received, character for character.
TEST(Importes, StatementTextsStayAsTheyAre) {
    // Each case pairs a generated statement with its exact expected text; comparing as std::string
    // makes a failure print both texts in full.
    const struct {
        QString hecho;
        const char* esperado;
    } cases[] = {
        {tablas::liquidacion::sql::insertar(), "insert into \"liquidacion\" values(:p,:c,:s,:cs,:csol,:serv,:aj,0)"},
        {tablas::liquidacion::sql::sumasPorPeriodo(),
         "select e.\"periodo\", e.\"importe\", sum(l.\"cuota_sindical\") as \"cs\", "
         "sum(l.\"contribucion_solidaria\") as \"csol\", sum(l.\"servicios\") as \"serv\", "
         "sum(l.\"ajustes\") as \"aj\" from \"enviado\" e join \"liquidacion\" l on l.\"periodo\" = e.\"periodo\" "
         "group by e.\"periodo\", e.\"importe\""},
        {tablas::liquidacion::sql::periodosConSumas(),
         "select e.\"periodo\", e.\"importe\", e.\"enviado\", e.\"fecha_envio\", e.\"impresion\", "
         "(select coalesce(sum(l.\"cuota_sindical\"), 0) from \"liquidacion\" l where l.\"periodo\" = "
         "e.\"periodo\") as \"cs\", "
         "(select coalesce(sum(l.\"contribucion_solidaria\"), 0) from \"liquidacion\" l where "
         "l.\"periodo\" = e.\"periodo\") as \"csol\", "
         "(select coalesce(sum(l.\"servicios\"), 0) from \"liquidacion\" l where l.\"periodo\" = "
         "e.\"periodo\") as \"serv\", "
         "(select coalesce(sum(l.\"ajustes\"), 0) from \"liquidacion\" l where l.\"periodo\" = "
         "e.\"periodo\") as \"aj\", "
         "(select count(*) from \"liquidacion\" l where l.\"periodo\" = e.\"periodo\") as \"n\" "
         "from \"enviado\" e"},
        {norvalia::kFilaLinea, "insert into \"liqcoop\" values(:e,:p,:c,:s,:cts,:cs,:sv,:aj,:f)"},
        {norvalia::kFilaRegistro, "insert into \"registro\" values(:c,:p,:f,:sdo,:cta,:con,:serv,:aj)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.hecho.toStdString(), std::string(c.esperado));

    // Each column is rendered as "name type" and joined with ", ", so a single comparison covers
    // the name, type and position of every block column.
    QStringList linea, registro;
    for (const db::BlockColumn& c : norvalia::columnasLinea()) linea << c.name + ' ' + c.type;
    EXPECT_EQ(
        linea.join(", "),
        "c varchar(11), s numeric(18,4), cts numeric(18,4), cs numeric(18,4), sv numeric(18,4), aj numeric(18,4)");
    for (const db::BlockColumn& c : norvalia::columnasRegistro()) registro << c.name + ' ' + c.type;
    EXPECT_EQ(registro.join(", "),
              "c varchar(11), p varchar(7), f timestamp, sdo numeric(18,4), cta numeric(18,4), con numeric(18,4), "
              "serv numeric(18,4), aj numeric(18,4)");
}

// The export line lists the amounts in their order; a column without a value stays empty.
TEST(Importes, ExportLineFollowsTheirOrder) {
    tablas::LineaLiquidacion q;
    q.periodo = "0324";
    q.cuil = "20123456789";
    // Five amounts with the fourth missing: each amount is followed by ';', so the missing one
    // shows as the empty field between "3;" and ";5;".
    q.importes = {db::Money::fromInt(1), db::Money::fromInt(2), db::Money::fromInt(3), std::nullopt,
                  db::Money::fromInt(5)};
    EXPECT_EQ(envio::lineaLiquidacion(q), "Liq0324;20123456789;1;2;3;;5;");
}

// Each list's names are distinct (one parameter or column per amount), and every amount has
// its worksheet field.
TEST(Importes, NamesAreDistinctInEachList) {
    // Pointers to members let one loop check every name list of NombreImporte; the string is only
    // the label printed when that list fails.
    const std::pair<const char*, const char * reglas::NombreImporte::*> listas[] = {
        {"columna", &reglas::NombreImporte::columna},
        {"alias", &reglas::NombreImporte::alias},
        {"columnaEnvio", &reglas::NombreImporte::columnaEnvio},
        {"campo", &reglas::NombreImporte::campo},
        {"titulo", &reglas::NombreImporte::titulo},
        {"tituloLargo", &reglas::NombreImporte::tituloLargo},
        {"linea", &reglas::NombreImporte::linea},
        {"registro", &reglas::NombreImporte::registro},
    };
    for (const auto& [lista, nombre] : listas) {
        QSet<QString> vistos;
        // A repeated name collapses in the set, so its size falls below kCantidadImportes.
        for (const reglas::NombreImporte& n : kImportes) vistos.insert(QString::fromLatin1(n.*nombre));
        EXPECT_EQ(vistos.size(), qsizetype(kCantidadImportes)) << lista;
    }
    const std::vector<memtable::FieldDef> campos = settlement::camposRxliq();
    for (std::size_t i = 0; i < kCantidadImportes; ++i) {
        // camposImportes()[i] is the index of amount i's field in the worksheet definition;
        // ASSERT_LT stops the loop before that index is used out of range.
        const int campo = settlement::camposImportes()[i];
        ASSERT_LT(campo, int(campos.size())) << kImportes[i].campo;
        EXPECT_EQ(campos[size_t(campo)].name, QString::fromLatin1(kImportes[i].campo));
        EXPECT_EQ(campos[size_t(campo)].type, memtable::FieldType::Currency) << kImportes[i].campo;
    }
}

TEST(Importes, SumsGoMemberByMember) {
    // Four-decimal values show rounding later on; the empty fourth member adds like zero: 0.0050 +
    // 2 = 2.0050, 1.0049 + 3 = 4.0049, {} + 4 = 4, -0.0050 + 5 = 4.9950.
    Importes a{db::Money::fromInt(100),
               db::Money::parse("0.0050"),
               db::Money::parse("1.0049"),
               {},
               db::Money::parse("-0.0050")};
    const Importes b{db::Money::fromInt(1), db::Money::fromInt(2), db::Money::fromInt(3), db::Money::fromInt(4),
                     db::Money::fromInt(5)};
    a += b;
    EXPECT_EQ(a, (Importes{db::Money::fromInt(101), db::Money::parse("2.0050"), db::Money::parse("4.0049"),
                           db::Money::fromInt(4), db::Money::parse("4.9950")}));
    // Adding the negated b undoes the previous sum member by member; two members are checked by
    // name.
    a += -b;
    EXPECT_EQ(a.sueldo, db::Money::fromInt(100));
    EXPECT_EQ(a.servicios, db::Money());
    // The salary is neither deposited nor part of a line's total; each deposited sum rounds
    // once to cents (0.01 + 1.00 + 0 - 0.01).
    EXPECT_EQ(reglas::importeDeposito(a).toPlainString(), "1");
    // totalLinea adds the same four amounts without rounding: 0.0050 + 1.0049 + 0 - 0.0050 =
    // 1.0049.
    EXPECT_EQ(reglas::totalLinea(a).toPlainString(), "1.0049");
    // With exact decimals the fifth decimal survives: 0.00005 + 0 + 0 - 0.00001 = 0.00004, and the
    // 1000 salary stays out.
    EXPECT_EQ(reglas::totalLinea(reglas::ImportesExactos{1000_dec, 0.00005_dec, 0_dec, 0_dec, -0.00001_dec}),
              0.00004_dec);
    // valores turns each missing optional into an empty member and copies each present one.
    EXPECT_EQ(reglas::valores({std::nullopt, db::Money::fromInt(2), {}, {}, {}}),
              (Importes{{}, db::Money::fromInt(2), {}, {}, {}}));
}
