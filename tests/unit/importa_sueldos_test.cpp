// Reading payroll files and planning what they change in the worksheet.
#include <gtest/gtest.h>

#include <QLocale>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "settlement/importa_archivo.h"
#include "settlement/importa_sueldos.h"
#include "settlement/lineas_archivo.h"
#include "settlement/planilla.h"
#include "support/archivos_sueldos.h"

using namespace settlement;
using namespace db::literales;

namespace {

// The amounts a table writes as numbers, as the exact decimals they read as.
std::vector<std::optional<db::Decimal>> exactos(const std::vector<std::optional<double>>& valores) {
    // A missing value stays nullopt, so a cell that did not read as a number only equals an
    // expected missing value.
    std::vector<std::optional<db::Decimal>> r;
    r.reserve(valores.size());
    for (const std::optional<double>& v : valores)
        r.push_back(v ? std::optional<db::Decimal>(db::Decimal::fromDouble(*v)) : std::nullopt);
    return r;
}

// Amounts as the program shows them where the system has no Spanish locale.
struct LocaleArgentina {
    // The default locale at construction. The destructor puts it back, so the Spanish (Argentina)
    // default never outlives the scope of the object.
    QLocale antes;
    LocaleArgentina() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina)); }
    ~LocaleArgentina() { QLocale::setDefault(antes); }
};

// The cases fix how a dot or comma is told apart. With both present, the later one is the decimal
// mark ("1.234,56", "1,234.56"). "1.234" and "12,500" read as thousands, while "0.125" and
// "1234.567" read as decimals. A sign, "$" and surrounding spaces are accepted. Exponents, mixed
// groupings and repeated decimal marks give no value.
TEST(LeerImporte, TakesBothDecimalFormsAndThousands) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const std::vector<Case> cases{
        {"1234.56", 1234.56},
        {"1234,56", 1234.56},
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.234.567,8", 1234567.8},
        {"1,234,567.80", 1234567.8},
        {"1.234", 1234},
        {"12,500", 12500},
        {"0.125", 0.125},
        {"1234.567", 1234.567},
        {"-1.000,50", -1000.5},
        {"+15", 15},
        {"$ 1.000,00", 1000},
        {" 987 ", 987},
        {",5", 0.5},
        {"0", 0},
        {"12.34.5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1.234,5,6", std::nullopt},
        {"1e5", std::nullopt},
        {"1,23.45", std::nullopt},
    };
    // Whether a value exists must match. The value itself is compared only when both sides have
    // one.
    for (const Case& c : cases) {
        const std::optional<db::Decimal> v = leerImporte(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v && c.value) {
            EXPECT_EQ(*v, db::Decimal::fromDouble(*c.value)) << c.text;
        }
    }
}

// Valid UTF-8 is read as UTF-8 with a leading BOM dropped. Other bytes are read as Windows-1252,
// including its punctuation in 0x80-0x9F.
TEST(DecodificarTexto, Utf8OrWindows1252) {
    EXPECT_EQ(decodificarTexto("N\xC3\x9A\xC3\x91"
                               "EZ"),
              QString::fromUtf8("NÚÑEZ"));
    EXPECT_EQ(decodificarTexto("\xEF\xBB\xBF"
                               "CUIL"),
              "CUIL");
    EXPECT_EQ(decodificarTexto("N\xDA\xD1"
                               "EZ \x80 \x96 \x93"),
              QString::fromUtf8("NÚÑEZ € – “"));
}

// What each kind of file gives: separator, header, columns and the rows' cells.
TEST(LeerArchivoSueldos, FilesAsPayrollSystemsWriteThem) {
    struct Case {
        const char* name;
        QByteArray content;
        QChar separator;
        bool header;
        bool services, adjustments;
        QStringList cuils;
        std::vector<std::optional<double>> salaries;
    };
    // "Remuneración", "C.U.I.L." and "Ajustes" are matched by name wherever they stand. A blank
    // line is skipped. A third field with no header counts as services. A text amount keeps its
    // row with no value, so the plan can say why it was not applied.
    const std::vector<Case> cases{
        {"semicolon with header",
         "CUIL;Nombre;Sueldo\r\n20-11111111-2;ANA;1.000,50\r\n20222222223;BETO;2000\r\n",
         ';',
         true,
         false,
         false,
         {"20111111112", "20222222223"},
         {1000.5, 2000}},
        {"comma, quoted decimal comma",
         "cuil,sueldo,servicios,ajustes\n20111111112,\"1.000,50\",10,-2\n",
         ',',
         true,
         true,
         true,
         {"20111111112"},
         {1000.5}},
        {"tab without header",
         "20111111112\t1500.25\t3\n\n20222222223\t99\t\n",
         '\t',
         false,
         true,
         false,
         {"20111111112", "20222222223"},
         {1500.25, 99}},
        {"columns found by name in any order",
         "Ajustes;Remuneración;Apellido;C.U.I.L.\n1;2.500;X;20111111112\n",
         ';',
         true,
         false,
         true,
         {"20111111112"},
         {2500}},
        {"windows-1252 header and names",
         "Nombre;CUIL;Sueldo b\xE1sico\n\xD1"
         "U\xD1"
         "EZ;20111111112;10\n",
         ';',
         true,
         false,
         false,
         {"20111111112"},
         {10}},
        {"text amount", "20111111112;diez mil\n", ';', false, false, false, {"20111111112"}, {std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchivoSueldos a = leerArchivoSueldos(c.content);
        ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        EXPECT_EQ(a.separador, c.separator);
        EXPECT_EQ(a.encabezado, c.header);
        EXPECT_EQ(a.conServicios, c.services);
        EXPECT_EQ(a.conAjustes, c.adjustments);
        QStringList cuils;
        std::vector<std::optional<db::Decimal>> salaries;
        for (const FilaSueldo& f : a.filas) {
            cuils << f.cuil;
            salaries.push_back(f.sueldo.valor);
        }
        EXPECT_EQ(cuils, c.cuils);
        EXPECT_EQ(salaries, exactos(c.salaries));
    }
    const ArchivoSueldos conAjustes =
        leerArchivoSueldos(QByteArray("cuil,sueldo,servicios,ajustes\n20111111112,\"1.000,50\",10,-2\n"));
    EXPECT_EQ(conAjustes.filas[0].servicios.valor, 10_dec);
    EXPECT_EQ(conAjustes.filas[0].ajustes.valor, -2_dec);
    EXPECT_EQ(conAjustes.filas[0].linea, 2);
}

// Errors are matched by prefix. A file of only blank lines counts as empty. A single CUIL column
// without a header has no salary column. A header with no rows has no salary.
TEST(LeerArchivoSueldos, BadFilesSayWhy) {
    struct Case {
        QByteArray content;
        const char* error;
    };
    const std::vector<Case> cases{
        {"", "El archivo esta vacio."},
        {"\r\n  \n", "El archivo esta vacio."},
        {"Nombre;Sueldo\nANA;10\n", "El archivo no tiene una columna CUIL"},
        {"CUIL;Nombre\n20111111112;ANA\n", "El archivo no tiene una columna de sueldos."},
        {"20111111112\n", "El archivo no tiene una columna de sueldos."},
        {"CUIL;Sueldo\n", "El archivo no tiene ningun sueldo."},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(leerArchivoSueldos(c.content).error.startsWith(c.error)) << c.content.toStdString();
    // The overload taking a path reports an unreadable file in sueldos.error, as the content
    // readers do.
    EXPECT_TRUE(
        leerSueldos(QString("/no/such/dir/sueldos.csv"), {}).sueldos.error.startsWith("No se pudo leer el archivo"));
}

// The employer's CUIT is written by many payroll systems beside the employee's CUIL.
TEST(LeerArchivoSueldos, TheEmployersCuitIsNeverTheCuil) {
    struct Case {
        const char* name;
        QByteArray content;
        QString cuitEmpresa;
        QStringList cuils;  // empty: the file is refused
        std::vector<std::optional<double>> salaries;
    };
    // When a header names both columns, the CUIL column wins in either order, and one cell naming
    // both counts as CUIL. A header naming only the CUIT has no CUIL column. Without a header, a
    // column that holds the company's CUIT on every line is passed over. With no known company
    // CUIT, the first column is the CUIL, so 20111111112 in the second column becomes the salary.
    const std::vector<Case> cases{
        {"CUIT before CUIL in the header",
         "CUIT;CUIL;Apellido y nombre;Remuneracion\n30712345679;20111111112;ANA;1000\n",
         "30712345679",
         {"20111111112"},
         {1000}},
        {"CUIL before CUIT in the header", "CUIL;CUIT;Sueldo\n20111111112;30712345679;5\n", "", {"20111111112"}, {5}},
        {"a header naming both takes the CUIL", "C.U.I.T./C.U.I.L.;Sueldo\n20111111112;7\n", "", {"20111111112"}, {7}},
        {"a header naming only the CUIT has no CUIL column", "CUIT;Nombre;Sueldo\n20111111112;ANA;1\n", "", {}, {}},
        {"no header, the company's CUIT first on each line",
         "30-71234567-9;20111111112;1000\n30712345679;20222222223;2000\n",
         "30-71234567-9",
         {"20111111112", "20222222223"},
         {1000, 2000}},
        {"no header, the company's own line first",
         "30712345679;EMPRESA SA;3000\n\n20111111112;1000\n",
         "30712345679",
         {"30712345679", "20111111112"},
         {std::nullopt, 1000}},
        {"no header, the company unknown: the first CUIL is taken",
         "30712345679;20111111112\n",
         "",
         {"30712345679"},
         {20111111112}},
        {"only the company's CUIT", "30712345679;EMPRESA SA;3000\n", "30712345679", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchivoSueldos a = leerArchivoSueldos(c.content, c.cuitEmpresa);
        // An empty expected list marks a file that must be refused for having no CUIL column.
        if (c.cuils.isEmpty()) {
            EXPECT_TRUE(a.error.startsWith("El archivo no tiene una columna CUIL")) << a.error.toStdString();
            continue;
        }
        ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
        QStringList cuils;
        std::vector<std::optional<db::Decimal>> salaries;
        for (const FilaSueldo& f : a.filas) {
            cuils << f.cuil;
            salaries.push_back(f.sueldo.valor);
        }
        EXPECT_EQ(cuils, c.cuils);
        EXPECT_EQ(salaries, exactos(c.salaries));
    }
}

// The file that applied nothing: every line's CUIT taken for the CUIL made each one repeated.
TEST(PlanificarSueldos, AFileWithTheEmployersCuitFirstAppliesEveryLine) {
    QByteArray contenido = "CUIT;CUIL;Apellido y nombre;Remuneracion\r\n30712345679;30712345679;EMPRESA SA;0\r\n";
    std::vector<LineaDestino> destinos;
    for (int i = 0; i < 5000; ++i) {
        // "20" plus the index padded to nine digits gives an eleven-digit CUIL that is distinct
        // for each index.
        const QString cuil = QString("20%1").arg(i, 9, 10, QChar('0'));
        destinos.push_back({i, cuil, QString("EMPLEADO %1").arg(i)});
        contenido += "30712345679;" + cuil.toLatin1() + ";EMPLEADO;1000,00\r\n";
    }
    const PlanSueldos p = planificarSueldos(leerArchivoSueldos(contenido, "30712345679"), destinos);
    EXPECT_EQ(p.aplicar.size(), 5000u);
    ASSERT_EQ(p.noAplicadas.size(), 1u);
    EXPECT_EQ(p.noAplicadas[0].linea, 2);
    EXPECT_EQ(p.noAplicadas[0].motivo, "Es el CUIT de la empresa, no el CUIL de un empleado.");
    EXPECT_TRUE(p.sinSueldo.empty());
}

TEST(PlanificarSueldos, ARepeatedCuilNamesItsFirstOtherLineAndACount) {
    const std::vector<LineaDestino> destinos{{0, "20111111112", "ALVAREZ ANA"}, {1, "20222222223", "BENITEZ BETO"}};
    const PlanSueldos p =
        planificarSueldos(leerArchivoSueldos(QByteArray("20111111112;1\n20111111112;2\n20222222223;5\n"
                                                        "20111111112;3\n20111111112;4\n20111111112;5\n"
                                                        "20111111112;6\n20222222223;7\n")),
                          destinos);
    // Both active employees appear only on repeated lines, so nothing applies.
    EXPECT_TRUE(p.aplicar.empty());
    std::vector<std::pair<int, QString>> motivos;
    for (const Observacion& o : p.noAplicadas) motivos.push_back({o.linea, o.motivo});
    const std::vector<std::pair<int, QString>> esperado{
        {1, "El CUIL se repite en el archivo (linea 2 y 4 mas)."},
        {2, "El CUIL se repite en el archivo (linea 1 y 4 mas)."},
        {3, "El CUIL se repite en el archivo (linea 8)."},
        {4, "El CUIL se repite en el archivo (linea 1 y 4 mas)."},
        {5, "El CUIL se repite en el archivo (linea 1 y 4 mas)."},
        {6, "El CUIL se repite en el archivo (linea 1 y 4 mas)."},
        {7, "El CUIL se repite en el archivo (linea 1 y 4 mas)."},
        {8, "El CUIL se repite en el archivo (linea 3)."},
    };
    EXPECT_EQ(motivos, esperado);
}

TEST(PlanificarSueldos, EachLineAppliedOrToldWhyNot) {
    // 20111111112 and 20222222223 have valid check digits; 20111111113 does not.
    const std::vector<LineaDestino> destinos{{0, "20044444445", "DIAZ DORA"},
                                             {1, "20111111112", "ALVAREZ ANA"},
                                             {2, "20222222223", "BENITEZ BETO"},
                                             {4, "20111111113", "MAL DIGITO"}};
    const ArchivoSueldos a =
        leerArchivoSueldos(QByteArray("CUIL;Sueldo;Servicios\n"
                                      "20-11111111-2;1000;\n"  // 2: applied, services kept
                                      "20333333334;50;1\n"     // 3: not active
                                      "20-22222222-3;mil;\n"   // 4: text amount
                                      "20111111113;10;2,5\n"   // 5: applied, check digit
                                      "2011111;10;\n"          // 6: short CUIL
                                      "20555555556;1;\n"       // 7: repeated
                                      "20555555556;2;\n"       // 8: repeated
                                      ";5;\n"                  // 9: no CUIL
                                      "20044444440;5;\n"));    // 10: not active, bad digit
    const PlanSueldos p = planificarSueldos(a, destinos);
    ASSERT_EQ(p.aplicar.size(), 2u);
    // fila is the destination's row number. The dashed CUIL in the file still matches row 1, and
    // an empty services cell gives no value rather than zero.
    EXPECT_EQ(p.aplicar[0].fila, 1);
    EXPECT_EQ(p.aplicar[0].sueldo, 1000_dec);
    EXPECT_FALSE(p.aplicar[0].servicios.has_value());
    EXPECT_EQ(p.aplicar[1].fila, 4);
    EXPECT_EQ(p.aplicar[1].servicios, 2.5_dec);
    ASSERT_EQ(p.avisos.size(), 1u);
    EXPECT_EQ(p.avisos[0].linea, 5);

    std::vector<std::pair<int, QString>> no;
    for (const Observacion& o : p.noAplicadas) no.push_back({o.linea, o.motivo});
    const std::vector<std::pair<int, QString>> esperado{
        {3, "El CUIL no es de un legajo activo."},
        {4, "El sueldo \"mil\" no es un numero."},
        {6, "El CUIL no tiene 11 digitos."},
        {7, "El CUIL se repite en el archivo (linea 8)."},
        {8, "El CUIL se repite en el archivo (linea 7)."},
        {9, "La linea no tiene CUIL."},
        {10, "El CUIL no es de un legajo activo y su digito verificador no es valido."},
    };
    EXPECT_EQ(no, esperado);
    // BENITEZ BETO's only line was refused for its text amount, so he counts as without a salary.
    // These CUILs are shown with dashes, while CUILs from the file are shown as written.
    ASSERT_EQ(p.sinSueldo.size(), 2u);
    EXPECT_EQ(p.sinSueldo[0].cuil, "20-04444444-5");
    EXPECT_EQ(p.sinSueldo[1].nombre, "BENITEZ BETO");

    // Under the Argentine locale, preview amounts use thousands dots and a decimal comma: 1000 +
    // 10 gives "1.010,00".
    const LocaleArgentina argentina;
    const QString texto = resumenPlan(p);
    EXPECT_TRUE(
        texto.startsWith("Se aplicaran 2 sueldos:\n  Linea 2: 20-11111111-2 ALVAREZ ANA - sueldo 1.000,00\n"
                         "  Linea 5: 20111111113 MAL DIGITO - sueldo 10,00, servicios 2,50\n"
                         "  Total de sueldos: 1.010,00\n"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("No se aplicaran (7):\n  Linea 3: 20333333334 - El CUIL no es de un legajo activo.\n"));
    EXPECT_TRUE(texto.contains("Legajos activos sin sueldo en el archivo (2):\n  20-04444444-5 DIAZ DORA\n"));
}

// A long preview lists the first lines of each kind and counts the rest: the salaries
// applied up to their own limit, the problems up to one limit shared in their order.
TEST(ResumenPlan, ShowsAmountsAsTheWorksheetAndStaysBounded) {
    // 300 salaries of 850000 + 0.5 i, of which the preview lists 200 and counts the other 100. The
    // total still sums all 300: 300 x 850.000 + 0,5 x 44.850 = 255.022.425,00. The problems share
    // one limit of 200, used in order: all 150 warnings, then 50 of the 100 refused lines. Nothing
    // is left for the employee without a salary, who is only counted.
    const LocaleArgentina argentina;
    PlanSueldos p;
    for (int i = 0; i < 300; ++i)
        p.aplicar.push_back({i, i + 2, "20111111112", "ANA", 850000_dec + db::Decimal::fromInt(i).porcentaje(50_dec),
                             std::nullopt, -1250.5_dec});
    for (int i = 0; i < 150; ++i) p.avisos.push_back({i + 2, "20111111113", "X", "aviso"});
    for (int i = 0; i < 100; ++i) p.noAplicadas.push_back({i + 400, "20333333334", "", "fuera"});
    p.sinSueldo.push_back({0, "20-04444444-5", "DIAZ DORA", ""});
    const QString texto = resumenPlan(p);
    const QStringList lineas = texto.split('\n');
    EXPECT_EQ(lineas.value(1), "  Linea 2: 20111111112 ANA - sueldo 850.000,00, ajustes -1.250,50");
    EXPECT_EQ(lineas.value(200), "  Linea 201: 20111111112 ANA - sueldo 850.099,50, ajustes -1.250,50");
    EXPECT_EQ(lineas.value(201), "  ... y 100 mas.");
    // 300 x 850.000 + 0,5 x (0 + 1 + ... + 299)
    EXPECT_EQ(lineas.value(202), "  Total de sueldos: 255.022.425,00");
    EXPECT_TRUE(texto.contains("Se aplican, pero revise (150):\n  Linea 2: 20111111113 X - aviso\n"));
    EXPECT_TRUE(texto.contains(
        "  Linea 151: 20111111113 X - aviso\n\nNo se aplicaran (100):\n  Linea 400: 20333333334 - fuera\n"));
    EXPECT_TRUE(texto.contains("  Linea 449: 20333333334 - fuera\n  ... y 50 mas.\n\n"));
    EXPECT_TRUE(texto.endsWith("Legajos activos sin sueldo en el archivo (1):\n  ... y 1 mas.")) << texto.toStdString();
    // First the heading, 200 salaries, the count line and the total. Each problem list then adds a
    // blank line and a heading before its rows. The text ends without a newline, so the split adds
    // no empty last line.
    EXPECT_EQ(lineas.size(), 1 + 200 + 2 + (2 + 150) + (2 + 50 + 1) + (2 + 1));
}

// The plan's lists as text, to compare two plans whole.
QStringList comoTexto(const PlanSueldos& p) {
    // One line per entry with all its fields, so two plans compare equal only when every list
    // matches in order and content.
    QStringList t;
    for (const SueldoAplicable& a : p.aplicar)
        t << QString("aplicar %1 %2 %3 %4 %5 %6 %7")
                 .arg(a.fila)
                 .arg(a.linea)
                 .arg(a.cuil, a.nombre, a.sueldo.toPlainString(), a.servicios ? a.servicios->toPlainString() : "-",
                      a.ajustes ? a.ajustes->toPlainString() : "-");
    // The three lists share the Observacion type, so each entry is tagged with the list it came
    // from.
    for (const auto& [nombre, lista] :
         {std::pair{"aviso", &p.avisos}, std::pair{"no", &p.noAplicadas}, std::pair{"sin sueldo", &p.sinSueldo}})
        for (const Observacion& o : *lista)
            t << QString("%1 %2 %3 %4 %5").arg(nombre).arg(o.linea).arg(o.cuil, o.nombre, o.motivo);
    return t;
}

// A file read a piece at a time and planned as it is read gives the plan of the whole reading
// for every shape of file: the same lines applied, warnings and employees without a salary, the
// same first lines left out (the rest counted) and the same preview, whatever the size of the
// pieces; and the same error for a file that cannot be used.
TEST(PlanificarArchivoSueldos, ReadInPiecesGivesTheWholeReadingsPlan) {
    const LocaleArgentina argentina;
    // Every 50th employee's CUIL has a wrong check digit: applied with a warning.
    const auto cuil = [](int i) {
        // For multiples of 50 the CUIL is built raw, with a check digit that is not valid. All
        // others come from cuilValido. Employee i is destination row i * 2.
        return (i % 50 == 0 ? QString("20%1").arg(i, 9, 10, QChar('0')) : archivos::cuilValido(i)).toLatin1();
    };
    std::vector<LineaDestino> destinos;
    destinos.reserve(300);
    for (int i = 0; i < 300; ++i) destinos.push_back({i * 2, QString(cuil(i)), QString("EMPLEADO %1").arg(i)});

    // Most of a large file is nobody's: more lines left out than the preview lists, some of them
    // repeated far apart, one employee repeated at the very end (the line that made it applicable
    // is left out after all), amounts that are not numbers, short and missing CUILs.
    QByteArray grande = "CUIL;Nombre;Sueldo;Servicios;Ajustes\r\n";
    // A multiple i of 5 is employee i/5, covering employees 0 to 299. Its salary is "mil" when i
    // is also a multiple of 7, and its adjustments are "x" when i is a multiple of 11. A multiple
    // of 97 that is not one of 5 adds a short CUIL, a blank line and a line without a CUIL. Every
    // other i writes a CUIL nobody holds, repeated as i % 400 cycles.
    for (int i = 0; i < 1500; ++i) {
        if (i % 5 == 0)
            grande += cuil(i / 5) + ";X;" + (i % 7 == 0 ? QByteArray("mil") : QByteArray::number(1000 + i)) + ";" +
                      QByteArray::number(i % 3) + ";" + (i % 11 == 0 ? "x" : "-1,5") + "\r\n";
        else if (i % 97 == 0)
            grande += "2011;X;1\r\n\r\n;Y;2\r\n";
        else
            grande += "27" + QByteArray::number(10000000 + i % 400) + "1;NADIE;5\r\n";
    }
    grande += cuil(3) + ";OTRA VEZ;7\r\n";

    const struct {
        const char* name;
        QByteArray content;
        QString cuitEmpresa;
    } cases[] = {
        {"large, header", grande, ""},
        {"no header, the company's own line first, blank lines, no last line end",
         "\r\n30712345679;EMPRESA SA;3000\n\n" + cuil(1) + ";1000\n" + cuil(2) + ";2000,5;1;2\n30712345679;9",
         "30712345679"},
        {"UTF-8 with BOMs, quoted separators",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "CUIL,\"Nombre, completo\",Sueldo\n" +
             cuil(4) +
             ",\"N\xC3\x9A\xC3\x91"
             "EZ, ANA\",\"1.000,50\"\n",
         ""},
        {"Windows-1252, tab, no header",
         cuil(5) +
             "\t\xD1U\xD1"
             "EZ\t10\n" +
             cuil(6) + "\t20\t\t3\n",
         ""},
        {"empty", "", ""},
        {"blank", "\r\n  \n", ""},
        {"no CUIL column", "Nombre;Sueldo\nANA;10\n", ""},
        {"no salary column", "CUIL;Nombre\n" + cuil(1) + ";ANA\n", ""},
        {"only a header", "CUIL;Sueldo\n", ""},
        {"only the company's CUIT", "30712345679;EMPRESA SA;3000\n", "30712345679"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchivoSueldos entero = leerArchivoSueldos(c.content, c.cuitEmpresa);
        // The whole reading is the reference. A file it refuses must give the same error and an
        // empty plan.
        const PlanSueldos esperado = entero.error.isEmpty() ? planificarSueldos(entero, destinos) : PlanSueldos();
        QFile f(dir.filePath("sueldos.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.content), c.content.size());
        f.close();
        // A 7-byte piece splits lines, CR LF pairs, quoted cells and multi-byte characters across
        // pieces. LineasArchivo::kPieza gives the other reading.
        for (const qsizetype pieza : {qsizetype(7), LineasArchivo::kPieza}) {
            SCOPED_TRACE(pieza);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            LineasArchivo lineas(&f, pieza);
            ArchivoSueldos forma;
            const PlanSueldos p = planificarArchivoSueldos(lineas, c.cuitEmpresa, destinos, &forma);
            f.close();
            EXPECT_EQ(forma.error, entero.error);
            // The piecewise reading reports the file's shape but keeps none of its rows.
            EXPECT_TRUE(forma.filas.empty());
            EXPECT_EQ(forma.separador, entero.separador);
            EXPECT_EQ(forma.encabezado, entero.encabezado);
            EXPECT_EQ(forma.conServicios, entero.conServicios);
            EXPECT_EQ(forma.conAjustes, entero.conAjustes);
            // The piecewise plan keeps only the first kLineasEnVista refused lines and counts the
            // rest in noAplicadasSinDetalle, so the reference is cut the same way. The preview
            // must still equal the one from the uncut plan.
            PlanSueldos recortado = esperado;
            if (recortado.noAplicadas.size() > kLineasEnVista) {
                recortado.noAplicadasSinDetalle = recortado.noAplicadas.size() - kLineasEnVista;
                recortado.noAplicadas.resize(kLineasEnVista);
            }
            EXPECT_EQ(p.noAplicadasSinDetalle, recortado.noAplicadasSinDetalle);
            EXPECT_EQ(comoTexto(p), comoTexto(recortado));
            EXPECT_EQ(resumenPlan(p), resumenPlan(esperado));
        }
    }
    // The large file does hold what the comparison is about.
    const PlanSueldos p = planificarSueldos(leerArchivoSueldos(grande), destinos);
    EXPECT_GT(p.noAplicadas.size(), kLineasEnVista + 1000);
    EXPECT_GT(p.aplicar.size(), 200u);
    EXPECT_FALSE(p.avisos.empty());
    // Every file line ends in CR LF, blank ones included, so their count is the number of the last
    // line.
    const QString ultima = QString("El CUIL se repite en el archivo (linea %1).").arg(grande.count("\r\n"));
    EXPECT_TRUE(std::any_of(p.noAplicadas.begin(), p.noAplicadas.end(),
                            [&](const Observacion& o) { return o.linea == 17 && o.motivo == ultima; }));
}

// Stopped between two pieces, the reading gives no plan and no error.
TEST(PlanificarArchivoSueldos, AStoppedReadingGivesNothing) {
    QByteArray content = "CUIL;Sueldo\n";
    // 1000 lines make a file of several 1024-byte pieces, so a stop after the fifth still leaves
    // lines unread.
    for (int i = 0; i < 1000; ++i) content += "20111111112;" + QByteArray::number(i) + "\n";
    QTemporaryDir dir;
    QFile f(dir.filePath("sueldos.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int piezas = 0;
    // The callback runs once per piece and returns false on its fifth call, which stops the
    // reading.
    LineasArchivo lineas(&f, 1024, [&](qint64) { return ++piezas < 5; });
    ArchivoSueldos forma;
    const PlanSueldos p = planificarArchivoSueldos(lineas, {}, {{0, "20111111112", "ALVAREZ ANA"}}, &forma);
    EXPECT_TRUE(lineas.cancelado());
    EXPECT_EQ(piezas, 5);
    EXPECT_EQ(forma.error, QString());
    // A stopped reading gives an empty plan and no error. lineas.cancelado() is what tells it
    // apart from an empty file.
    EXPECT_TRUE(p.aplicar.empty() && p.noAplicadas.empty() && p.sinSueldo.empty());
}

// "15.045" to "15,05" and "-15.045" to "-15,05" show rounding half away from zero. "0.001" drops
// to "0,00".
TEST(Planilla, AmountsAndRows) {
    struct Case {
        const char* units;
        const char* text;
    };
    // Two decimals as the screens show them, rounded from the stored decimals, a half away from zero.
    for (const Case& c : std::vector<Case>{{"0", "0,00"},
                                           {"1234.5", "1234,50"},
                                           {"15.0004", "15,00"},
                                           {"15.045", "15,05"},
                                           {"43895.515", "43895,52"},
                                           {"-15.045", "-15,05"},
                                           {"-1.25", "-1,25"},
                                           {"1000000", "1000000,00"},
                                           {"0.001", "0,00"},
                                           {"999999999.99", "999999999,99"}})
        EXPECT_EQ(importePlanilla(db::Money::parse(c.units)), c.text) << c.units;

    LineaGuardada a;
    a.cuil = "20111111112";
    // The name holds the separator and quotes, so its cell must be quoted with the inner quotes
    // doubled.
    a.nombre = "ALVAREZ; \"ANA\"";
    a.afiliado = true;
    a.importes.sueldo = db::Money::fromInt(1000);
    a.importes.cuotaSindical = db::Money::fromInt(20);
    a.importes.contribucionSolidaria = db::Money::parse("15.0004");
    LineaGuardada b;
    b.cuil = "20222222223";
    b.nombre = "BENITEZ BETO";
    b.importes.sueldo = db::Money::parse("500.5");
    b.importes.ajustes = db::Money::parse("-1.25");
    Totales t;
    t.columnas.cuotaSindical = db::Money::fromInt(20);
    t.columnas.contribucionSolidaria = db::Money::fromInt(15);
    t.columnas.ajustes = db::Money::parse("-1.25");
    t.total = db::Money::parse("33.75");
    // The output starts with a UTF-8 BOM and ends each line in CR LF. A line's Total leaves out
    // the salary: 20,00 + 15,00 = 35,00, and -1,25 for the second line. Totales sets no salary,
    // yet its row shows 1000,00 + 500,50 = 1500,50.
    EXPECT_EQ(planillaCsv({a, b}, t),
              QByteArray("\xEF\xBB\xBF"
                         "CUIL;Nombre;Afiliado;Sueldo;Cta.Sindical;Cont.Solidaria;Servicios;Ajustes;Total\r\n"
                         "20-11111111-2;\"ALVAREZ; \"\"ANA\"\"\";Si;1000,00;20,00;15,00;0,00;0,00;35,00\r\n"
                         "20-22222222-3;BENITEZ BETO;No;500,50;0,00;0,00;0,00;-1,25;-1,25\r\n"
                         "Totales;;;1500,50;20,00;15,00;0,00;-1,25;33,75\r\n"));
    // With no lines, only the header and a row of zero totals are written.
    EXPECT_EQ(planillaCsv({}, Totales{}),
              QByteArray("\xEF\xBB\xBF"
                         "CUIL;Nombre;Afiliado;Sueldo;Cta.Sindical;Cont.Solidaria;Servicios;Ajustes;Total\r\n"
                         "Totales;;;0,00;0,00;0,00;0,00;0,00;0,00\r\n"));
}

// A name a spreadsheet would read as a formula is written as text.
TEST(Planilla, NamesThatLookLikeFormulasStayText) {
    struct Case {
        const char* nombre;
        const char* celda;
    };
    // A name starting with =, +, -, @ or a tab gets a leading apostrophe. When the cell then holds
    // ';' or '"', it is also quoted. "PEREZ = 1" starts with a letter and stays as it is.
    const Case casos[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+54 PEREZ", "'+54 PEREZ"},
        {"-PEREZ", "'-PEREZ"},
        {"@SUMA", "'@SUMA"},
        {"\tTAB", "'\tTAB"},
        {"=1;2", "\"'=1;2\""},
        {"PEREZ = 1", "PEREZ = 1"},
        {"", ""},
    };
    for (const Case& c : casos) {
        LineaGuardada l;
        l.cuil = "20111111112";
        l.nombre = c.nombre;
        const QList<QByteArray> filas = planillaCsv({l}, Totales{}).split('\n');
        ASSERT_GE(filas.size(), 2);
        // Splitting on ';' cuts a cell that holds one, so only the first piece is compared here.
        // The next check matches the whole cell.
        EXPECT_EQ(filas[1].split(';').value(1), QByteArray(c.celda).split(';').value(0)) << c.nombre;
        EXPECT_TRUE(filas[1].startsWith("20-11111111-2;" + QByteArray(c.celda) + ";No;")) << c.nombre;
    }
}

}  // namespace
