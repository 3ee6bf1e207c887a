// The search dialog's queries against a real local database.
#include "base_local.h"
#include "data/dates.h"
#include "reference/buscador_datos.h"

namespace {

// Each mode's leer gets IBTransaction1, opened on the local database that BaseLocal provides.
class BuscadorDatos : public BaseLocal {
protected:
    db::Transaction IBTransaction1{base};

    // The values of one column of every row the mode lists for a pattern.
    QStringList columna(const char* tipo, const QString& patron, const char* nombre) {
        const buscador_datos::Modo* m = buscador_datos::modoDe(QString::fromLatin1(tipo));
        // "(no mode)" and "(no column)" are returned as one-item lists rather than failing. A
        // wrong key or column then shows up as a mismatch in the calling expectation.
        if (!m) return {"(no mode)"};
        const tablas::Listado f = m->leer(IBTransaction1, patron);
        const int col = f.nombres.indexOf(QString::fromLatin1(nombre));
        if (col < 0) return {"(no column)"};
        QStringList out;
        // The column is found by name in f.nombres, and each row's cell is read through db::Field
        // as text.
        for (const auto& row : f.filas) out << db::Field(row[col]).asString();
        return out;
    }
};

TEST(BuscadorModos, KeysAndCaptions) {
    struct Caso {
        const char* tipo;
        const char* caption;
    };
    const Caso casos[] = {
        {"concepto", "Busqueda de Conceptos"},
        {"localidad", "Busqueda en localidades"},
        {"afiliado", "Buscando Legajos"},
        {"periodo", "Buscando Periodos no enviados"},
    };
    for (const Caso& c : casos) {
        const buscador_datos::Modo* m = buscador_datos::modoDe(QString::fromLatin1(c.tipo));
        ASSERT_NE(m, nullptr) << c.tipo;
        EXPECT_STREQ(m->caption, c.caption);
    }
    // Keys match exactly and by case: "Afiliado", "legajo" and the empty string all give nullptr.
    for (const char* otro : {"Afiliado", "legajo", ""}) EXPECT_EQ(buscador_datos::modoDe(otro), nullptr) << otro;
}

TEST_F(BuscadorDatos, ColumnsOfEachModeInTheStatementsOrder) {
    struct Caso {
        const char* tipo;
        QStringList columnas;
    };
    const Caso casos[] = {
        {"concepto", {"codigo", "nombre", "valor", "afiliados"}},
        {"localidad", {"codigo", "nombre", "codpostal", "provincia"}},
        {"afiliado", {"cuil", "nombre", "nro_afiliado"}},
        {"periodo", {"periodo", "fecha_liq", "importe"}},
    };
    for (const Caso& c : casos) {
        // The pattern "%" is used only to get the column names, which are compared in the order
        // the statement gives them.
        EXPECT_EQ(buscador_datos::modoDe(c.tipo)->leer(IBTransaction1, "%").nombres, c.columnas) << c.tipo;
    }
}

TEST_F(BuscadorDatos, NamesContainingThePatternInNameOrder) {
    exec(
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_afiliado\") values ('20111111112','PEREZ JUAN',1);"
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_afiliado\") values ('20222222223','Gomez Perez Ana',1);"
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_afiliado\") values ('20333333334','LOPEZ',1)");
    // Matching ignores case: the mixed-case "Gomez Perez Ana" is found by "%PEREZ%" and sorts
    // ahead of "PEREZ JUAN" by name.
    EXPECT_EQ(columna("afiliado", "%PEREZ%", "cuil"), (QStringList{"20222222223", "20111111112"}));
    EXPECT_EQ(columna("afiliado", "%%", "nombre"), (QStringList{"Gomez Perez Ana", "LOPEZ", "PEREZ JUAN"}));
    // A pattern that matches nothing gives an empty list, not an error.
    EXPECT_EQ(columna("afiliado", "%XX%", "nombre"), QStringList{});
    // These rows come from data the database already holds, since this test inserts no localities
    // or concepts.
    EXPECT_EQ(columna("localidad", "%PLATA%", "codigo"), (QStringList{"LPL", "MDP"}));
    EXPECT_EQ(columna("concepto", "%SOLIDARIA%", "codigo"), QStringList{"5935"});
}

// Mode "periodo" lists the unsent periods, oldest settlement first, whatever is typed.
TEST_F(BuscadorDatos, UnsentPeriodsOldestSettlementFirst) {
    exec(
        "insert into \"enviado\" values ('0324','2024-04-03',10,0,null,0,0);"
        "insert into \"enviado\" values ('1223','2024-01-05',20,0,null,0,0);"
        "insert into \"enviado\" values ('0124','2024-02-05',30,1,'2024-02-10',0,0)");
    // "%NADA%" matches none of these rows, yet both unsent periods come back: 1223 (settled
    // 2024-01-05) before 0324 (2024-04-03). Period 0124 is left out because its enviado is 1.
    EXPECT_EQ(columna("periodo", "%NADA%", "periodo"), (QStringList{"1223", "0324"}));
}

}  // namespace
