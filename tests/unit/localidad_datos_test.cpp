// The localities window's data work against a real local database.
#include <algorithm>

#include "base_local.h"
#include "reference/localidad_datos.h"

using localidad_datos::Localidad;

namespace {

class LocalidadDatos : public BaseLocal {
protected:
    db::Transaction Tlocalidad{base, db::Transaction::readCommitted(), db::DefaultAction::Rollback};
};

TEST_F(LocalidadDatos, EveryRowInCodeOrder) {
    const std::vector<Localidad> rows = localidad_datos::leerTodas(Tlocalidad);
    ASSERT_EQ(int(rows.size()), count("localidad"));
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].codigo, rows[i].codigo) << i;
    const auto mdp = std::find_if(rows.begin(), rows.end(), [](const Localidad& l) { return l.codigo == "MDP"; });
    ASSERT_NE(mdp, rows.end());
    EXPECT_EQ(*mdp, (Localidad{"MDP", "MAR DEL PLATA", "B7600", "BUENOS AIRES"}));
}

TEST_F(LocalidadDatos, EmptyTableGivesNoRows) {
    exec("delete from \"localidad\"");
    EXPECT_TRUE(localidad_datos::leerTodas(Tlocalidad).empty());
}

// A post finds the row by its code before the edit and never changes the code; it is seen
// inside the window's transaction and undone when that ends.
TEST_F(LocalidadDatos, PostedEditIsSeenInsideTheTransactionOnly) {
    Tlocalidad.setActive(true);
    localidad_datos::modificar(Tlocalidad, "MDP", {"XYZ", "MAR DEL PLATA NORTE", "B7601", "BS AS"});
    const std::vector<Localidad> rows = localidad_datos::leerTodas(Tlocalidad);
    const auto mdp = std::find_if(rows.begin(), rows.end(), [](const Localidad& l) { return l.codigo == "MDP"; });
    ASSERT_NE(mdp, rows.end());
    EXPECT_EQ(*mdp, (Localidad{"MDP", "MAR DEL PLATA NORTE", "B7601", "BS AS"}));
    EXPECT_EQ(count("localidad", "\"codigo\" = 'XYZ'"), 0);
    Tlocalidad.setActive(false);
    EXPECT_EQ(scalar("select \"nombre\" from \"localidad\" where \"codigo\" = 'MDP'"), "MAR DEL PLATA");
}

}  // namespace
