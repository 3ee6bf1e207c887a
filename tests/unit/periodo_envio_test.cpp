// The checks of the period typed in the send window.
#include <gtest/gtest.h>

#include <stdexcept>

#include "reglas/periodo_envio.h"

using namespace envio;

// chequearPeriodo takes the typed text and the current year, here 2024. Only the year is weighed
// against it, so "1224" is correct and "0325" is a future year. Short entries can come back with a
// leading zero added, as periodo shows: "5" becomes "05" and "112" becomes "0112". Others, such as
// "324" or "99", stay as typed and are judged incorrect.
TEST(PeriodoEnvio, ChecksInOrder) {
    struct Caso {
        QString texto;
        EstadoPeriodo estado;
        QString periodo;
    };
    const Caso casos[] = {
        {"", EstadoPeriodo::Vacio, ""},
        {"0324", EstadoPeriodo::Correcto, "0324"},
        {"0325", EstadoPeriodo::AnioFuturo, "0325"},
        {"1224", EstadoPeriodo::Correcto, "1224"},  // only the year is compared
        {"324", EstadoPeriodo::Incorrecto, "324"},  // month 32, not padded
        {"1324", EstadoPeriodo::Incorrecto, "1324"},
        {"0024", EstadoPeriodo::Incorrecto, "0024"},
        {"0", EstadoPeriodo::Incorrecto, "0"},
        {"12", EstadoPeriodo::Correcto, "012"},  // month 12, padded once: year "12"
        {"112", EstadoPeriodo::Correcto, "0112"},
        {"5", EstadoPeriodo::Correcto, "05"},
        {"99", EstadoPeriodo::Incorrecto, "99"},
        {"130", EstadoPeriodo::Incorrecto, "130"},
        {"125", EstadoPeriodo::AnioFuturo, "0125"},  // month 12 typed, then year 25
    };
    for (const Caso& c : casos) {
        const ChequeoPeriodo r = chequearPeriodo(c.texto, 2024);
        EXPECT_EQ(r.estado, c.estado) << c.texto.toStdString();
        EXPECT_EQ(r.periodo, c.periodo) << c.texto.toStdString();
    }
}

TEST(PeriodoEnvio, Messages) {
    // mensaje() is the text shown for each state, and it is empty when the period is correct.
    EXPECT_EQ(chequearPeriodo("", 2024).mensaje(), "No puede dejar el periodo vacio");
    EXPECT_EQ(chequearPeriodo("1324", 2024).mensaje(), "El periodo ingresado no es correcto");
    EXPECT_EQ(chequearPeriodo("0325", 2024).mensaje(), QString::fromUtf8("El año no puede ser mayor al año actual"));
    EXPECT_EQ(chequearPeriodo("0324", 2024).mensaje(), "");
}

// Text that is not digits makes chequearPeriodo throw std::invalid_argument instead of returning a
// state. The message quotes the piece that failed to read as an integer.
TEST(PeriodoEnvio, PastedTextThatIsNotANumberNamesTheText) {
    for (const QString& t : {QString("ab24"), QString("0a24"), QString("03ab")}) {
        try {
            chequearPeriodo(t, 2024);
            ADD_FAILURE() << "no error for " << t.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("no es un valor entero valido"), std::string::npos);
        }
    }
    try {
        // For "ab24" the quoted piece is the two-character month part, "ab".
        chequearPeriodo("ab24", 2024);
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "'ab' no es un valor entero valido");
    }
}

TEST(PeriodoEnvio, PeriodWithSlash) {
    // The two-digit year is read as 20yy, so "08" becomes 2008.
    EXPECT_EQ(periodoConBarra("0324"), "03/2024");
    EXPECT_EQ(periodoConBarra("1208"), "12/2008");
}
