// Handing the slip's PDF to the mail program, through a launcher that records instead of
// launching.
#include <gtest/gtest.h>

#include "reglas/cuil.h"
#include "boletas/boleta_correo.h"

namespace {

// The name is "boleta" + CUIT + "p" + period + ".pdf", and blanks around the CUIT are trimmed
// first. A CUIT with a slash, "..", ten digits, dashes or nothing at all throws cuil::CuitInvalido
// instead of giving a name.
TEST(BoletaCorreo, FileNameAndSubject) {
    EXPECT_EQ(boleta_correo::nombreArchivo("30712345679", "0324"), "boleta30712345679p0324.pdf");
    EXPECT_EQ(boleta_correo::nombreArchivo(" 30712345679 ", "1223"), "boleta30712345679p1223.pdf");
    for (const char* cuit : {"/etc/x", "../3071234", "3071234567", "", "30-71234567-9"})
        EXPECT_THROW(boleta_correo::nombreArchivo(cuit, "0324"), cuil::CuitInvalido) << cuit;
    EXPECT_EQ(boleta_correo::asunto("03/2024"), "Boleta de deposito NORVALIA - periodo 03/2024");
}

TEST(BoletaCorreo, ArgumentsWithAndWithoutAddress) {
    struct Caso {
        QString direccion;
        QStringList args;
    };
    // Each case pairs a typed address with the expected list: attach, subject, then the trimmed
    // address. An empty or all-blank address leaves the recipient off altogether.
    const Caso casos[] = {
        {"tesoreria@coop.ar", {"--attach", "/x/b.pdf", "--subject", "S", "tesoreria@coop.ar"}},
        {"  tesoreria@coop.ar ", {"--attach", "/x/b.pdf", "--subject", "S", "tesoreria@coop.ar"}},
        {"", {"--attach", "/x/b.pdf", "--subject", "S"}},  // the mail program asks for it
        {"   ", {"--attach", "/x/b.pdf", "--subject", "S"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(boleta_correo::argumentosCorreo("/x/b.pdf", "S", c.direccion), c.args) << c.direccion.toStdString();
}

// Swaps in a recording launcher. The first callable stands for starting a program and returns
// correoAnda; the second stands for opening a folder and returns true. TearDown puts the real
// launcher back, so later tests do not see the fake.
class Entrega : public ::testing::Test {
protected:
    void SetUp() override {
        boleta_correo::setLanzador({[this](const QString& programa, const QStringList& args) {
                                        programas << programa;
                                        argumentos = args;
                                        return correoAnda;
                                    },
                                    [this](const QUrl& carpeta) {
                                        carpetas << carpeta;
                                        return true;
                                    }});
    }
    void TearDown() override { boleta_correo::restaurarLanzador(); }

    // A test sets this to false before calling entregar, so the mail program appears not to take
    // the file.
    bool correoAnda = true;
    QStringList programas;
    QStringList argumentos;
    QList<QUrl> carpetas;
};

TEST_F(Entrega, MailProgramTakesTheFile) {
    // With the mail program accepting, entregar reports Correo and runs xdg-email once with
    // attach, subject and address. It opens no folder.
    EXPECT_EQ(boleta_correo::entregar("/tmp/out/b.pdf", "S", "t@c.ar"), boleta_correo::Entrega::Correo);
    EXPECT_EQ(programas, QStringList{"xdg-email"});
    EXPECT_EQ(argumentos, (QStringList{"--attach", "/tmp/out/b.pdf", "--subject", "S", "t@c.ar"}));
    EXPECT_TRUE(carpetas.isEmpty());
}

TEST_F(Entrega, WithoutMailProgramTheFolderOpens) {
    // When xdg-email fails, entregar has still tried it first. It then opens the PDF's folder
    // (/tmp/out for /tmp/out/b.pdf) and reports Carpeta. The text for the user ends with the full
    // path on its own line.
    correoAnda = false;
    EXPECT_EQ(boleta_correo::entregar("/tmp/out/b.pdf", "S", ""), boleta_correo::Entrega::Carpeta);
    EXPECT_EQ(programas, QStringList{"xdg-email"});
    EXPECT_EQ(carpetas, QList<QUrl>{QUrl::fromLocalFile("/tmp/out")});
    EXPECT_TRUE(boleta_correo::textoSinCorreo("/tmp/out/b.pdf").endsWith("\n/tmp/out/b.pdf"));
}

// The real launcher, for a program that is not there, reports that no mail program took it.
TEST(BoletaCorreoEscritorio, MissingProgramIsNoMailProgram) {
    // Restoring first makes sure the real launcher is in place, whatever an earlier test set.
    boleta_correo::restaurarLanzador();
    EXPECT_FALSE(boleta_correo::lanzador().correo("norvalia-no-existe-este-programa", {"--attach", "x"}));
}

}  // namespace
