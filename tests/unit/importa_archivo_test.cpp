// The LSD and F.931 readers: the kind told from the content, a valid file of each kind, one
// refusal per way a file can fail to fit, and what the preview says of the file.
#include <gtest/gtest.h>

#include <QLocale>

#include "data/cp1252.h"
#include "settlement/importa_archivo.h"
#include "support/archivos_sueldos.h"

using namespace settlement;
using archivos::Empleado;

namespace {

const QString kCuit = "30712345679";

// Amounts are in cents: 85000000 reads back as 850000.00 and 12345 as 123.45. The last number is
// the non-remunerative amount, so the F.931 total is 1500000 + 0 + 2550 cents = 15025.50. The
// second and third names are Windows-1252 bytes that must read as the accented names checked
// below.
QList<Empleado> empleados() {
    return {{archivos::cuilValido(11111111), "ALVAREZ ANA", 85000000, 1500000},
            {archivos::cuilValido(22222222), "MU\xD1OZ JOS\xC9", 92000000, 0},
            {archivos::cuilValido(33333333),
             "PE\xD1"
             "A \xC1NGELA",
             12345, 2550}};
}

// An LSD file for kCuit and period 202406. envio is the kind of sending written in the header:
// "SJ" by default, "RE" for a correction.
QByteArray lsd(const char* envio = "SJ") {
    return archivos::unir(archivos::lineasLsd(kCuit, "202406", envio, empleados()));
}
// F.931 lines joined with a bare LF. unir's default join is the CR LF that the "F.931 with CR LF"
// case relies on.
QByteArray f931() { return archivos::unir(archivos::lineasF931(empleados()), "\n"); }

// A file with line `n` (from 1) replaced.
QByteArray conLinea(QList<QByteArray> lineas, int n, const QByteArray& linea) {
    lineas[n - 1] = linea;
    return archivos::unir(lineas);
}

}  // namespace

// The kind is told from content alone. An LSD file without its 01 header is still LSD. A
// 36-character line starting "01" is not taken for LSD. CR LF does not hide F.931. Anything else,
// the empty file included, is CSV.
TEST(TipoDeArchivo, ToldFromTheFirstLine) {
    const struct {
        const char* name;
        QByteArray content;
        TipoArchivoSueldos tipo;
    } cases[] = {
        {"LSD header", lsd(), TipoArchivoSueldos::Lsd},
        {"LSD without its header", archivos::unir(archivos::lineasLsd(kCuit, "202406", "SJ", empleados()).mid(1)),
         TipoArchivoSueldos::Lsd},
        {"a 36-character line starting 01", QByteArray(36, '0').replace(0, 2, "01") + "\n", TipoArchivoSueldos::Csv},
        {"F.931", f931(), TipoArchivoSueldos::F931},
        {"F.931 with CR LF", archivos::unir(archivos::lineasF931(empleados())), TipoArchivoSueldos::F931},
        {"CSV", "CUIL;Sueldo\n20111111112;1000\n", TipoArchivoSueldos::Csv},
        {"empty", "", TipoArchivoSueldos::Csv},
    };
    for (const auto& c : cases) EXPECT_EQ(tipoDeArchivo(c.content), c.tipo) << c.name;
}

// Each kind must give the same FilaSueldo rows a CSV file would: numbered by file line, with CUIL,
// exact salary, and services and adjustments left empty.
TEST(LeerSueldos, ValidFilesGiveTheRowsTheCsvReaderGives) {
    const struct {
        const char* name;
        QByteArray content;
        TipoArchivoSueldos tipo;
        QString envio;
        std::vector<int> lineas;  // line of each employee's salary
        double noRemunerativos;
    } cases[] = {
        {"LSD, normal", lsd(), TipoArchivoSueldos::Lsd, "SJ", {4, 8, 12}, 0},
        {"LSD, correction", lsd("RE"), TipoArchivoSueldos::Lsd, "RE", {2, 3, 4}, 0},
        {"F.931", f931(), TipoArchivoSueldos::F931, "", {1, 2, 3}, 15025.50},
    };
    const std::vector<double> sueldos{850000.00, 920000.00, 123.45};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The company CUIT is passed in dashed form and must still be accepted as the file's own
        // 30712345679.
        const ArchivoLeido a = leerSueldos(c.content, "30-71234567-9");
        ASSERT_EQ(a.sueldos.error, QString());
        EXPECT_EQ(a.tipo, c.tipo);
        EXPECT_EQ(a.envio, c.envio);
        // The expected value is rounded half-even from the double, so both sides hold the same
        // exact decimal.
        EXPECT_EQ(a.noRemunerativos, db::Decimal::fromDouble(c.noRemunerativos).roundHalfEven());
        ASSERT_EQ(a.sueldos.filas.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const FilaSueldo& f = a.sueldos.filas[i];
            EXPECT_EQ(f.linea, c.lineas[i]);
            EXPECT_EQ(f.cuil, empleados()[qsizetype(i)].cuil);
            ASSERT_TRUE(f.sueldo.valor);
            EXPECT_EQ(*f.sueldo.valor, db::Decimal::fromDouble(sueldos[i]));
            EXPECT_FALSE(f.servicios.invalida() || f.ajustes.invalida());
            EXPECT_TRUE(f.servicios.vacia() && f.ajustes.vacia());  // the worksheet keeps its own
        }
        // Only LSD carries a CUIT and a period. Each kind reports the name of its own salary
        // field.
        if (c.tipo == TipoArchivoSueldos::Lsd) {
            EXPECT_EQ(a.cuit, kCuit);
            EXPECT_EQ(a.periodo, "202406");
            EXPECT_EQ(a.campo, "remuneracion bruta");
        } else {
            EXPECT_EQ(a.campo, "Remuneracion Total");
            // Windows-1252 names arrive intact.
            EXPECT_EQ(a.sueldos.filas[1].nombre, QString::fromUtf8("MUÑOZ JOSÉ"));
            EXPECT_EQ(a.sueldos.filas[2].nombre, QString::fromUtf8("PEÑA ÁNGELA"));
        }
    }
}

// Each way a file can fail to fit refuses it whole, naming the line where one applies.
TEST(LeerSueldos, FilesThatDoNotFitAreRefused) {
    // Each refused file is a valid one with a single change, so the only error it can raise is the
    // one that change causes.
    const QList<QByteArray> l = archivos::lineasLsd(kCuit, "202406", "SJ", empleados());
    const QList<QByteArray> re = archivos::lineasLsd(kCuit, "202406", "RE", empleados());
    const QList<QByteArray> f = archivos::lineasF931(empleados());
    // Index 170 is column 171, inside the 161-175 salary field, so the message quotes the field
    // with a letter O among its digits.
    QByteArray montoMal = l[3];
    montoMal[170] = 'O';
    QByteArray cuilMal = l[1];
    cuilMal[5] = '-';
    // Index 78 is column 79, the position of the decimal comma in the 70-81 total, which becomes a
    // dot.
    QByteArray totalConPunto = f[1];
    totalConPunto[78] = '.';
    // Writes a blank-padded amount over index 405 for 12 characters, columns 406 to 417.
    QByteArray noRemMal = f[2];
    noRemMal.replace(405, 12, "      150,00");
    const struct {
        const char* name;
        QByteArray content;
        QString error;
    } cases[] = {
        {"LSD: unknown record type", conLinea(l, 3, "09" + l[2].mid(2)),
         "La línea 3 es un registro de tipo \"09\", que el Libro de Sueldos Digital no tiene"},
        {"LSD: record of the wrong length", conLinea(l, 8, l[7].chopped(1)),
         "La línea 8 es un registro 04 de 369 caracteres; debe tener 370."},
        {"LSD: a non-digit in an amount", conLinea(l, 4, montoMal),
         "La línea 4 tiene \"0000000850O0000\" como remuneración bruta (columnas 161 a 175): debe tener solo dígitos."},
        {"LSD: no 01 record first", archivos::unir(l.mid(1)),
         "El archivo no empieza con el registro 01 (encabezado): la línea 1 es un registro 02."},
        {"LSD: count of 04 records differs", archivos::unir(archivos::lineasLsd(kCuit, "202406", "SJ", empleados(), 4)),
         "El encabezado anuncia 4 registros 04 y el archivo tiene 3."},
        {"LSD: another company's CUIT", archivos::unir(archivos::lineasLsd("30500000005", "202406", "SJ", empleados())),
         "El archivo es del CUIT 30-50000000-5 y el de la empresa es 30-71234567-9."},
        {"LSD: a second header", conLinea(l, 6, l[0]),
         "La línea 6 es un segundo registro 01 (encabezado); el archivo lleva uno solo."},
        {"LSD: a correction with other records", conLinea(re, 3, l[1]),
         "La línea 3 es un registro 02, y un archivo rectificativo (RE) solo lleva registros 01 y 04."},
        {"LSD: a CUIL that is not eleven digits", conLinea(l, 2, cuilMal), "La línea 2 tiene \""},
        {"LSD: an unknown kind of sending", conLinea(l, 1, QByteArray(l[0]).replace(13, 2, "XX")),
         "La línea 1 tiene \"XX\" como tipo de envío (columnas 14 y 15): debe ser SJ o RE."},
        {"LSD: a period with month 13", conLinea(l, 1, QByteArray(l[0]).replace(15, 6, "202413")),
         "La línea 1 tiene \"202413\" como período (columnas 16 a 21): debe ser AAAAMM."},
        {"F.931: a line of another length", conLinea(f, 2, f[1] + " "),
         "La línea 2 tiene 500 caracteres; las del F.931 (versión 42) tienen 499."},
        {"F.931: a total without its decimal comma", conLinea(f, 2, totalConPunto),
         "La línea 2 tiene \"000920000.00\" como Remuneracion Total (columnas 70 a 81): debe ser un importe con coma "
         "decimal"},
        {"F.931: non-remunerative concepts with blanks", conLinea(f, 3, noRemMal),
         "La línea 3 tiene \"      150,00\" como conceptos no remunerativos (columnas 406 a 417)"},
    };
    // Only the start of each message is compared, so the CUIL case can stop at the opening quote.
    for (const auto& c : cases) {
        const ArchivoLeido a = leerSueldos(c.content, kCuit);
        EXPECT_TRUE(a.sueldos.error.startsWith(c.error)) << c.name << ": " << a.sueldos.error.toStdString();
    }
    // A company without a CUIT cannot own the file.
    EXPECT_EQ(leerSueldos(lsd(), QString()).sueldos.error,
              "El archivo es del CUIT 30-71234567-9 y la empresa no tiene CUIT cargado.");
}

// The settlement period is passed as MMYY. "0624" matches the file's 202406 and asks nothing.
// "0724" differs in month and "0625" in year, and both ask.
TEST(PreguntaPeriodo, AsksOnlyWhenTheMonthsDiffer) {
    ArchivoLeido a = leerSueldos(lsd(), kCuit);
    EXPECT_EQ(preguntaPeriodo(a, "0624"), std::nullopt);
    EXPECT_EQ(preguntaPeriodo(a, "0724"),
              QString("El archivo es del periodo 06/2024 y la liquidacion es del 07/2024. ¿Importar de todos modos?"));
    EXPECT_TRUE(preguntaPeriodo(a, "0625"));
    // An F.931 file carries no period, so no question arises whatever the settlement month.
    EXPECT_EQ(preguntaPeriodo(leerSueldos(f931(), kCuit), "0724"), std::nullopt);  // F.931 has no period
}

// The preview names the file, the field the salary came from and, for F.931, what it left out.
TEST(ResumenImportacion, NamesTheFileAndTheField) {
    // The default locale is changed because the preview formats amounts with it. It is put back at
    // the end so later tests see the one they started with.
    QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    // Reads the file, plans against two destination rows, and renders the preview from both.
    const auto vista = [](const QByteArray& content) {
        const ArchivoLeido a = leerSueldos(content, kCuit);
        // Two employees of the three are active; the third is left out and named by the file.
        const std::vector<LineaDestino> destinos{{0, empleados()[0].cuil, "ALVAREZ ANA"},
                                                 {1, empleados()[1].cuil, "MUNOZ JOSE"}};
        return resumenImportacion(a, planificarSueldos(a.sueldos, destinos));
    };
    const QString normal = vista(lsd());
    EXPECT_TRUE(
        normal.startsWith("Archivo: Libro de Sueldos Digital (LSD)\n"
                          "CUIT: 30-71234567-9 - Período: 06/2024 - Tipo de envío: SJ (normal)\n"
                          "Sueldo tomado de: remuneracion bruta (registros 04, columnas 161 a 175)\n\n"
                          "Se aplicaran 2 sueldos:\n"))
        << normal.toStdString();
    EXPECT_FALSE(normal.contains("Archivo rectificativo (RE)"));
    // 850.000,00 + 920.000,00 from the two active employees. The third, not active, adds nothing.
    EXPECT_TRUE(normal.contains("Total de sueldos: 1.770.000,00"));
    const QString correccion = vista(lsd("RE"));
    // Only an RE sending adds the "Archivo rectificativo (RE)" line under the file's header lines.
    EXPECT_TRUE(correccion.contains("Tipo de envío: RE (rectificativo)\nArchivo rectificativo (RE)\n"))
        << correccion.toStdString();
    const QString f = vista(f931());
    EXPECT_TRUE(
        f.startsWith("Archivo: F.931 (SICOSS, versión 42)\n"
                     "Sueldo tomado de: Remuneracion Total (columnas 70 a 81)\n"
                     "Conceptos no remunerativos del archivo: 15.025,50. No se suman al sueldo.\n\n"))
        << f.toStdString();
    EXPECT_TRUE(f.contains(QString::fromUtf8("PEÑA ÁNGELA - El CUIL no es de un legajo activo."))) << f.toStdString();
    // CSV keeps its preview as it was.
    const ArchivoLeido csv = leerSueldos(QByteArray("CUIL;Sueldo\n20111111112;1000\n"), kCuit);
    EXPECT_TRUE(resumenImportacion(csv, planificarSueldos(csv.sueldos, {})).startsWith("Se aplicaran 0 sueldos:"));
    QLocale::setDefault(antes);
}

// The CSV rules hold for every kind: a repeated CUIL applies neither line, a wrong check digit
// is applied and questioned.
TEST(ResumenImportacion, TheCsvRulesHoldForEveryKind) {
    // Appending the first employee again puts her CUIL on two lines, so neither line may apply.
    QList<Empleado> e = empleados();
    e << e[0];  // repeated
    QString digitoMal = e[1].cuil;
    // Adds one to the last CUIL digit modulo 10 (a 9 becomes 0), which always changes the check
    // digit.
    digitoMal[10] = QChar('0' + (digitoMal[10].digitValue() + 1) % 10);
    e[1].cuil = digitoMal;
    const std::vector<LineaDestino> destinos{{0, e[0].cuil, "ALVAREZ ANA"}, {1, digitoMal, "MUNOZ JOSE"}};
    // The same employees are written once as LSD and once as F.931, and each must give the same
    // plan.
    for (const QByteArray& content :
         {archivos::unir(archivos::lineasLsd(kCuit, "202406", "SJ", e)), archivos::unir(archivos::lineasF931(e))}) {
        const ArchivoLeido a = leerSueldos(content, kCuit);
        ASSERT_EQ(a.sueldos.error, QString());
        const PlanSueldos plan = planificarSueldos(a.sueldos, destinos);
        ASSERT_EQ(plan.aplicar.size(), 1u);
        // The only line applied is the one with the wrong check digit. It goes to destination row
        // 1 with one warning.
        EXPECT_EQ(plan.aplicar[0].fila, 1);
        ASSERT_EQ(plan.avisos.size(), 1u);
        EXPECT_EQ(plan.avisos[0].motivo, "El digito verificador del CUIL no es valido.");
        ASSERT_EQ(plan.noAplicadas.size(), 3u);  // both repeated lines, and the one not active
        EXPECT_TRUE(plan.noAplicadas[0].motivo.startsWith("El CUIL se repite en el archivo"))
            << plan.noAplicadas[0].motivo.toStdString();
    }
}

// The F.931 layout counts characters: a payroll program that writes UTF-8 takes two bytes for
// an "Ñ" or an "á", and its file is still an F.931 file, its names read right.
TEST(LeerSueldos, AnF931FileInUtf8IsReadByCharacters) {
    // Re-encodes each Windows-1252 line as UTF-8. Accented letters grow to two bytes, while the
    // count of characters stays the same.
    const auto utf8 = [](const QList<QByteArray>& lineas) {
        QList<QByteArray> out;
        for (const QByteArray& l : lineas) out << cp1252::decodificar(l).toUtf8();
        return out;
    };
    const QList<QByteArray> enCp1252 = archivos::lineasF931(empleados());
    // The first name with a letter Windows-1252 has no place for, in its 30 columns (12 to 41).
    QList<QByteArray> conLetraAjena = utf8(enCp1252);
    // Replaces columns 12 to 41 (index 11, length 30) of the decoded first line. The name is
    // padded to 30 characters so the line keeps its length in characters.
    conLetraAjena[0] =
        cp1252::decodificar(enCp1252[0]).replace(11, 30, QString::fromUtf8("ŁUKASZ ÑANDÚ").leftJustified(30)).toUtf8();
    // The letter Windows-1252 lacks comes back as '?'. The rest of the name, accents included,
    // reads intact.
    const QString nombreAjeno = QString::fromUtf8("?UKASZ ÑANDÚ");
    const struct {
        const char* name;
        QByteArray content;
        QString primero;  // the first employee's name as read
    } cases[] = {
        {"Windows-1252", archivos::unir(enCp1252), "ALVAREZ ANA"},
        {"UTF-8, CR LF", archivos::unir(utf8(enCp1252)), "ALVAREZ ANA"},
        {"UTF-8, LF", archivos::unir(utf8(enCp1252), "\n"), "ALVAREZ ANA"},
        {"UTF-8 with a BOM", "\xEF\xBB\xBF" + archivos::unir(utf8(enCp1252)), "ALVAREZ ANA"},
        {"UTF-8, a letter Windows-1252 lacks", archivos::unir(conLetraAjena), nombreAjeno},
        {"lines of both", archivos::unir({enCp1252[0], utf8(enCp1252)[1], enCp1252[2]}), "ALVAREZ ANA"},
    };
    // The Windows-1252 reading is the reference that every encoding must match in CUILs, salaries
    // and the non-remunerative total.
    const ArchivoLeido esperado = leerSueldos(archivos::unir(enCp1252), kCuit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tipoDeArchivo(c.content), TipoArchivoSueldos::F931);
        const ArchivoLeido a = leerSueldos(c.content, kCuit);
        ASSERT_EQ(a.sueldos.error, QString());
        EXPECT_EQ(a.tipo, TipoArchivoSueldos::F931);
        EXPECT_EQ(a.noRemunerativos, esperado.noRemunerativos);
        ASSERT_EQ(a.sueldos.filas.size(), 3u);
        EXPECT_EQ(a.sueldos.filas[0].nombre, c.primero);
        EXPECT_EQ(a.sueldos.filas[1].nombre, QString::fromUtf8("MUÑOZ JOSÉ"));
        EXPECT_EQ(a.sueldos.filas[2].nombre, QString::fromUtf8("PEÑA ÁNGELA"));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(a.sueldos.filas[i].cuil, esperado.sueldos.filas[i].cuil);
            EXPECT_EQ(a.sueldos.filas[i].sueldo.valor, esperado.sueldos.filas[i].sueldo.valor);
        }
    }
    // A line that does not fit is measured in characters too.
    QList<QByteArray> largo = utf8(enCp1252);
    largo[1] += QString::fromUtf8("Ñ").toUtf8();
    EXPECT_EQ(leerSueldos(archivos::unir(largo), kCuit).sueldos.error,
              QString::fromUtf8("La línea 2 tiene 500 caracteres; las del F.931 (versión 42) tienen 499."));
    // An LSD file with a BOM is still told by its first record.
    EXPECT_EQ(tipoDeArchivo("\xEF\xBB\xBF" + lsd()), TipoArchivoSueldos::Lsd);
    EXPECT_EQ(leerSueldos("\xEF\xBB\xBF" + lsd(), kCuit).sueldos.error, QString());
}
