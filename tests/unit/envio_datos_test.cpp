// What the send window asks of the local database before a sending.
#include "base_local.h"
#include "envio/envio_datos.h"

namespace {

using envio::EstadoLocalPeriodo;

TEST_F(BaseLocal, StateOfAPeriodBeforeItIsSent) {
    exec(
        "insert into \"enviado\" values ('0324', '2024-04-01', 10, 0, null, 0, 0);"
        "insert into \"enviado\" values ('0424', '2024-05-01', 10, 1, '2024-05-02', 0, 0)");
    db::Transaction texporta(base);
    struct Caso {
        const char* periodo;
        EstadoLocalPeriodo estado;
    };
    const Caso casos[] = {
        {"0324", EstadoLocalPeriodo::Liquidado},
        {"0424", EstadoLocalPeriodo::Enviado},
        {"0524", EstadoLocalPeriodo::NoLiquidado},
        {"", EstadoLocalPeriodo::NoLiquidado},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(envio::estadoLocalPeriodo(texporta, c.periodo), c.estado) << c.periodo;
    }
    // The window ends the transaction itself, after its questions.
    EXPECT_TRUE(texporta.active());
}

}  // namespace
