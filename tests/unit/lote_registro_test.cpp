// The record of a batch sending: what a cut run leaves is read back as it was written, a file
// that is not a record is no record, and the companies still owed are those not sent.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "oficina/lote_registro.h"

namespace {

using oficina::lote::EmpresaDelLote;
using oficina::lote::Paso;
using oficina::lote::RegistroLote;

// Reading a file that does not exist gives no record, and interrumpido treats no record as not
// interrupted.
TEST(RegistroLote, ReadsBackWhatWasSavedAndNamesWhatIsOwed) {
    QTemporaryDir tmp;
    const QString archivo = tmp.filePath("envio_seleccionadas.json");
    EXPECT_FALSE(oficina::lote::leer(archivo).has_value());
    EXPECT_FALSE(oficina::lote::interrumpido(oficina::lote::leer(archivo)));

    RegistroLote r;
    r.periodo = "0324";
    r.inicio = QDateTime(QDate(2024, 4, 10), QTime(9, 30, 0));
    // One company for each of the eight Paso values, each with a count and a message. One name
    // holds a non-ASCII letter that must survive the write and read.
    r.empresas = {{"30710000001", "Alfa", Paso::Enviada, 1, ""},
                  {"30710000002", "Beta \u00D1", Paso::Enviando, 2, ""},
                  {"30710000003", "Gamma", Paso::Rechazada, 1, "DNI : 1 no esta afiliado"},
                  {"30710000004", "Delta", Paso::Pendiente, 0, ""},
                  {"30710000005", "Eps", Paso::SinConfirmar, 3, "x"},
                  {"30710000006", "Zeta", Paso::Omitida, 1, "y"},
                  {"30710000007", "Eta", Paso::SinTocar, 1, ""},
                  {"30710000008", "Theta", Paso::Error, 1, "z"}};
    oficina::lote::guardar(archivo, r);
    const auto leido = oficina::lote::leer(archivo);
    ASSERT_TRUE(leido.has_value());
    // The record must compare equal field by field after the round trip, including the non-ASCII
    // name.
    EXPECT_EQ(*leido, r);
    EXPECT_TRUE(oficina::lote::interrumpido(leido));
    // pendientes lists every company except the one at Paso::Enviada, in record order. Rejected,
    // omitted and errored companies are all still owed.
    EXPECT_EQ(oficina::lote::pendientes(*leido),
              (std::vector<QString>{"30710000002", "30710000003", "30710000004", "30710000005", "30710000006",
                                    "30710000007", "30710000008"}));

    // The same record marked terminado is no longer interrupted.
    r.terminado = true;
    oficina::lote::guardar(archivo, r);
    EXPECT_FALSE(oficina::lote::interrumpido(oficina::lote::leer(archivo)));
}

TEST(RegistroLote, AFileThatIsNotARecordIsNone) {
    QTemporaryDir tmp;
    const QString archivo = tmp.filePath("r.json");
    // The cases are an empty file, text that is not JSON, a JSON array instead of an object, an
    // object without periodo, and a company whose paso is not a known step.
    const char* casos[] = {
        "",
        "{no es json",
        "[1,2]",
        R"({"inicio":"2024-04-10T09:30:00","empresas":[]})",  // no period
        R"({"periodo":"0324","empresas":[{"cuit":"30710000001","paso":"perdida"}]})",
    };
    for (const char* contenido : casos) {
        SCOPED_TRACE(contenido);
        // Truncate makes each case replace the previous one completely.
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
        f.close();
        EXPECT_FALSE(oficina::lote::leer(archivo).has_value());
    }
}

}  // namespace
