// Twenty offices send the first sending of twenty different companies to one server at the
// same moment: every sending completes, each company gets a code of its own, and the server
// holds exactly each company's employees and lines.
#include <gtest/gtest.h>

#include <QSet>
#include <iostream>

#include "server/oficinas.h"

namespace {

TEST(EnvioOficinas, TwentyNewCompaniesAtOnceAllComplete) {
    const auto c = servidor::desdeEntorno();
    if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
    servidor::BaseUnion base(*c);
    constexpr int kOficinas = 20;
    constexpr int kFilas = 3;
    std::vector<std::unique_ptr<oficinas::Oficina>> lista;
    lista.reserve(kOficinas);
    for (int i = 0; i < kOficinas; ++i)
        lista.push_back(std::make_unique<oficinas::Oficina>(QStringLiteral("307%1").arg(i, 8, 10, QLatin1Char('0')),
                                                            kFilas, i * kFilas));
    QTemporaryDir largadas;
    ASSERT_TRUE(largadas.isValid());
    const QString problema = oficinas::enviarALaVez(lista, base.conexion(), largadas.filePath("ya"), 0);
    ASSERT_TRUE(problema.isEmpty()) << problema.toStdString();

    int completos = 0;
    for (const auto& o : lista) completos += o->fin == envio::FinEnvio::Completo ? 1 : 0;
    std::cout << "[ outcome  ] " << completos << " of " << kOficinas << " sendings completed" << std::endl;
    for (const auto& o : lista) {
        SCOPED_TRACE(o->cuit.toStdString());
        ASSERT_TRUE(o->fin.has_value());
        EXPECT_EQ(int(*o->fin), int(envio::FinEnvio::Completo)) << o->mensajes.join("|").toStdString();
        EXPECT_EQ(o->mensajes, QStringList{"Datos enviados a NORVALIA con exito."});
        EXPECT_EQ(oficinas::filasDistintas(base, *o), QString());
    }
    EXPECT_EQ(base.count("empresa"), kOficinas)
        << base.scalar(
                   "select cast(list(\"codigo\" || ':' || \"cuit\" || ':' || \"nombre\", ' ') as varchar(8000)) "
                   "from \"empresa\"")
               .toStdString();
    // Codes of their own, from 1 on; registrations that clashed may pass a few codes over.
    EXPECT_EQ(base.scalar("select count(distinct \"codigo\") || ' ' || min(\"codigo\") from \"empresa\""),
              QStringLiteral("%1 1").arg(kOficinas));
    EXPECT_EQ(base.count("legajos"), kOficinas * kFilas);
    EXPECT_EQ(base.count("liqcoop"), kOficinas * kFilas);
    EXPECT_EQ(base.count("registro"), kOficinas);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(oficinas::kComoEmisor)) return oficinas::comoEmisor(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
