// The export file's rules: scrambling, field texts, line formats, writing and reading back.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/settings.h"
#include "data/dates.h"
#include "envio/envio.h"
#include "envio/exportfile.h"

// GoogleTest looks for a PrintTo overload when it shows a value in a failure message; this one
// prints a QString as quoted UTF-8 text instead of its object bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace envio;
using db::Money;

namespace {

// The built-in export key as file bytes, through the same bytesDeTexto conversion the lines take;
// a later test checks these equal the key's Latin-1 form.
QByteArray claveDefecto() { return bytesDeTexto(claveExportaPredeterminada()); }

}  // namespace

// The scramble byte is the key's length modulo 256 XORed with each of its bytes, so equal bytes
// cancel in pairs.
TEST(Enmascarar, ScrambleByteOfTheKey) {
    // 3 ^ 'a' ^ 'b' ^ 'c' = 0x63
    EXPECT_EQ(byteDeMascara("abc"), 0x63);
    EXPECT_EQ(byteDeMascara(""), 0x00);
    // 256 characters: the length counts modulo 256
    EXPECT_EQ(byteDeMascara(QByteArray(256, 'A')), 0x00);
    // 257 bytes count as length 1, and an odd number of 0x41 leaves one: 0x01 ^ 0x41 = 0x40. With
    // 256 both the length and the paired bytes vanish, as with the empty key.
    EXPECT_EQ(byteDeMascara(QByteArray(257, 'A')), 0x01 ^ 0x41);
}

// Each byte b becomes ~(b ^ m), m being the scramble byte; doing it again gives ~(~(b ^ m) ^ m) =
// b, which is why every case is also run backwards.
TEST(Enmascarar, ComplementOfXorWithTheScrambleByte) {
    struct Caso {
        QByteArray linea, clave, esperado;
    };
    // Worked: 0x00 gives ~0x63 = 0x9C, 0xFF gives ~(0xFF ^ 0x63) = 0x63, and under the empty key
    // 'A' (0x41) is only complemented, to 0xBE.
    const Caso casos[] = {
        {"", "abc", ""},           {"A", "abc", "\xDD"},  // ~(0x41 ^ 0x63)
        {"AB", "abc", "\xDD\xDE"}, {QByteArray("\x00\xFF", 2), "abc", QByteArray("\x9C\x63", 2)},
        {"A", "", "\xBE"},  // scramble byte 0: plain complement
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(EnmascararLinea(c.linea, c.clave), c.esperado) << c.linea.toHex().constData();
        EXPECT_EQ(EnmascararLinea(c.esperado, c.clave), c.linea) << "twice gives the text back";
    }
}

// All 256 byte values survive the round trip, one output byte per input byte, under the default
// key, another key and an empty one.
TEST(Enmascarar, TwiceGivesEveryByteBack) {
    QByteArray todos;
    for (int b = 0; b < 256; ++b) todos.append(char(b));
    for (const QByteArray& clave : {claveDefecto(), QByteArray("0123456789abcdef"), QByteArray()}) {
        const QByteArray una = EnmascararLinea(todos, clave);
        EXPECT_EQ(una.size(), todos.size());
        EXPECT_EQ(DesenmascararLinea(una, clave), todos);
    }
}

// A scramble byte m of 0xE0 or more keeps line ends out of scrambled text: the byte that turns
// into '\n' is 0xF5 ^ m and the one that turns into '\r' is 0xF2 ^ m, and with the top three bits
// of m set both fall below 0x20, among the control characters.
TEST(Enmascarar, DefaultKeyNeverTurnsTextIntoALineEnd) {
    const QString clave = claveExportaPredeterminada();
    EXPECT_EQ(clave.size(), 16);
    EXPECT_EQ(claveDefecto().size(), 16) << "every character of the key is one byte of the file";
    EXPECT_EQ(Settings::defaults("/tmp").exportKey, clave) << "the program's default is the built-in key";
    const quint8 m = byteDeMascara(claveDefecto());
    EXPECT_GE(m, 0xE0);
    // With m = 0xE9, 0x1C ^ 0xE9 = 0xF5, whose complement is 0x0A: the control byte 0x1C is the
    // one that becomes '\n', as checked after the loop.
    EXPECT_EQ(m, 0xE9);
    // Printable ASCII and every Latin-1 character from 0x80 up (accents, ñ, ...).
    for (int b = 0x20; b < 0x100; ++b) {
        const quint8 s = quint8(EnmascararLinea(QByteArray(1, char(b)), claveDefecto())[0]);
        EXPECT_NE(s, '\r') << "byte " << b;
        EXPECT_NE(s, '\n') << "byte " << b;
    }
    // Only control characters can: nothing escapes them.
    EXPECT_EQ(EnmascararLinea(QByteArray(1, char(0x1C)), claveDefecto()), QByteArray("\n"));
    // An all-ASCII key of 16 characters has a scramble byte below 0x80: accented letters can then
    // scramble to a line end, which is why the key carries an accented letter.
    const QByteArray ascii = "0123456789abcdef";
    // Works back from the line end: the byte that scrambles to '\n' is 0xF5 ^ m. An ASCII key of
    // 16 bytes has its length and every byte below 0x80, so m is too, and 0xF5 ^ m lands at 0x80
    // or above.
    const char aLf = char(quint8(~quint8('\n')) ^ byteDeMascara(ascii));
    EXPECT_EQ(EnmascararLinea(QByteArray(1, aLf), ascii), QByteArray("\n"));
    EXPECT_GE(quint8(aLf), 0x20);
}

// campoTexto trims both ends; dates are written dd/MM/yyyy, and the null date and day zero both
// give an empty field, as an absent integer does.
TEST(CamposExporta, FieldTexts) {
    EXPECT_EQ(campoTexto("  PEREZ JUAN  "), "PEREZ JUAN");
    EXPECT_EQ(campoTexto(""), "");

    EXPECT_EQ(campoFecha(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(campoFecha(QDate(1980, 12, 31)), "31/12/1980");
    EXPECT_EQ(campoFecha(QDate(1899, 12, 31)), "31/12/1899") << "the day after day zero is a date";
    EXPECT_EQ(campoFecha(db::dayZero()), "") << "no date";
    EXPECT_EQ(campoFecha(QDate()), "");
    EXPECT_EQ(fechaCorta(QDate(2024, 4, 2)), "02/04/2024");

    EXPECT_EQ(campoEntero(std::nullopt), "");
    EXPECT_EQ(campoEntero(0), "0");
    EXPECT_EQ(campoEntero(-1), "-1");
    EXPECT_EQ(campoEntero(12345678), "12345678");

    struct Caso {
        std::optional<Money> valor;
        QString esperado;
    };
    // Money::fromUnits counts ten-thousandths: 12345000 units is 1234.5000, written with a decimal
    // comma and trailing zeros dropped as 1234,5. Whole amounts lose the comma, no thousands
    // separator appears, and at sixteen digits the last unit still shows.
    const Caso casos[] = {
        {std::nullopt, ""},
        {Money::fromInt(0), "0"},
        {Money::fromUnits(12345000), "1234,5"},
        {Money::fromInt(1000000), "1000000"},
        {Money::fromUnits(-2500), "-0,25"},
        {Money::fromUnits(10001), "1,0001"},
        {Money::fromInt(500), "500"},
        {Money::fromUnits(9000000000000001), "900000000000,0001"},
    };
    for (const Caso& c : casos) EXPECT_EQ(campoImporte(c.valor), c.esperado) << c.esperado.toStdString();
}

TEST(LineasExporta, EmployeeLineHasTheTwentyTwoFieldsInOrder) {
    tablas::Legajo l;
    l.cuil = "20123456789";
    l.nombre = "PEREZ JUAN ";
    l.tipo_dni = "DNI";
    l.nro_dni = " 12345678";
    l.nacimiento = QDate(1980, 1, 31);
    l.localidad = "CAB";
    l.categoria = 0;
    l.afiliado = 1;
    l.domicilio = "CALLE 1";
    l.telefono = "4444";
    l.fecha_baja = db::dayZero();
    l.fecha_inicio = QDate(2020, 2, 1);
    l.motivo_baja = -1;
    l.mail = "a@b.c";
    l.cbu = "CBU";
    l.celular = "15";
    l.convenio = "502/07";
    l.edificio = "ED";
    l.domicilio_laboral = "DL";
    l.localidad_laboral = "LPL";
    l.telefono_laboral = "TL";
    l.mail_laboral = "ML";
    // The document number comes first and the CUIL thirteenth; the name's trailing space and the
    // number's leading one are trimmed, the day-zero end date leaves an empty field, and every
    // field, the last included, is closed by ';'.
    EXPECT_EQ(lineaLegajo(l),
              "Leg;12345678;PEREZ JUAN;DNI;31/01/1980;CAB;0;1;CALLE 1;4444;;01/02/2020;20123456789;-1;"
              "a@b.c;CBU;15;502/07;ED;DL;LPL;TL;ML;");
    EXPECT_EQ(lineaLegajo(l).count(';'), 23);

    tablas::Legajo vacio;
    EXPECT_EQ(lineaLegajo(vacio), "Leg;" + QString(22, ';')) << "no value: empty fields";
}

TEST(LineasExporta, SettlementLineKeepsThePeriodAsStored) {
    tablas::LineaLiquidacion q;
    q.periodo = "0324";
    q.cuil = "20123456789 ";
    q.importes.sueldo = Money::fromInt(500);
    q.importes.cuotaSindical = Money::fromUnits(200000);
    q.importes.contribucionSolidaria = Money::fromUnits(75000);
    q.importes.servicios = Money::fromInt(5);
    q.importes.ajustes = std::nullopt;
    // The period is glued to 'Liq' with no separator and the CUIL is trimmed; 200000 units print
    // as 20, 75000 as 7,5, and the absent adjustments as an empty field.
    EXPECT_EQ(lineaLiquidacion(q), "Liq0324;20123456789;500;20;7,5;5;;");
    q.periodo = "012";
    EXPECT_TRUE(lineaLiquidacion(q).startsWith("Liq012;"));
}

TEST(LineasExporta, FileName) {
    EXPECT_EQ(nombreArchivoExporta(" 30712345678 ", "0324"), "30712345678p0324.nrv");
    // Only eleven digits become part of a file name: a CUIT from a crafted database that is a
    // path, or anything else, stops here.
    for (const char* cuit : {"/tmp/x", "../../../x", "3071234567", "307123456789", "3071234567a", "", "30712345.78"})
        EXPECT_THROW(nombreArchivoExporta(cuit, "0324"), ErrorArchivo) << cuit;
}

TEST(ArchivoExporta, WritesScrambledLinesWithPlainLineEnds) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("30712345678p0324.nrv");
    {
        QFile viejo(ruta);  // a file of the same name is replaced
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write(QByteArray(500, 'x'));
    }
    // An accented name runs Latin-1 letters through the key, and the empty line must still get a
    // line end of its own.
    const QStringList lineas = {"30712345678", QString::fromUtf8("Leg;1;MU\u00D1OZ JOS\u00C9;"), "", "Liq0324;1;2;"};
    ArchivoExporta archivo(claveDefecto());
    archivo.crear(ruta);
    for (const QString& l : lineas) archivo.escribirLinea(l);
    archivo.cerrar();
    EXPECT_FALSE(archivo.abierto());

    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray todo = f.readAll();
    QByteArray esperado;
    // Each line's bytes are scrambled on their own and followed by an unscrambled CR LF, so an
    // empty line is that line end alone.
    for (const QString& l : lineas) esperado += EnmascararLinea(bytesDeTexto(l), claveDefecto()) + "\r\n";
    // An exact match also proves none of the 500 bytes written before remain after the last line
    // end.
    EXPECT_EQ(todo, esperado);
    EXPECT_EQ(todo.count("\r\n"), lineas.size()) << "no scrambled text looks like a line end";
    // Reading back splits at the plain line ends, unscrambles with the same key and decodes to the
    // same texts.
    EXPECT_EQ(leerArchivoExporta(ruta, claveDefecto()), lineas);
}

TEST(ArchivoExporta, FailuresRaiseAtOnce) {
    QTemporaryDir dir;
    ArchivoExporta sinCarpeta(claveDefecto());
    // Creating in a folder that does not exist throws at crear, before any write; reading a
    // missing file throws the same error type.
    EXPECT_THROW(sinCarpeta.crear(dir.filePath("no/existe/x.nrv")), ErrorArchivo);
    EXPECT_THROW(leerArchivoExporta(dir.filePath("falta.nrv"), claveDefecto()), ErrorArchivo);
    // A full disk fails at the line that does not fit: escritura_segura_test, on a small file system.
}

TEST(Documento, RecordNumberFromTheDocumentNumber) {
    struct Caso {
        QString dni;
        std::optional<int> esperado;
    };
    // Surrounding spaces are trimmed; anything but digits gives no number, and so does a value
    // above 2147483647, the largest int, so 2147483648 is refused rather than wrapped.
    const Caso casos[] = {
        {"12345678", 12345678},     {" 12345678 ", 12345678},     {"0", 0},
        {"", std::nullopt},         {"12.345.678", std::nullopt}, {"12a", std::nullopt},
        {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"9999999999", std::nullopt},
    };
    for (const Caso& c : casos) EXPECT_EQ(legajoDeDocumento(c.dni), c.esperado) << c.dni.toStdString();
}

TEST(Desenmascarar, CommandWritesThePlainText) {
    const QString herramienta = QStringLiteral(NORVALIA_BINARY_DIR "/desenmascarar");
    if (!QFile::exists(herramienta)) GTEST_SKIP() << "desenmascarar no esta compilado";
    QTemporaryDir dir;
    const QString ruta = dir.filePath("30712345678p0324.nrv");
    ArchivoExporta archivo(claveDefecto());
    archivo.crear(ruta);
    archivo.escribirLinea("30712345678");
    archivo.escribirLinea(QString::fromUtf8("Leg;1;MU\u00D1OZ;"));
    archivo.cerrar();

    QProcess p;
    p.start(herramienta, {ruta, dir.filePath("plano.txt")});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QFile plano(dir.filePath("plano.txt"));
    ASSERT_TRUE(plano.open(QIODevice::ReadOnly));
    // Written to a file, the text keeps code-page bytes, 0xD1 for the accented capital, with CR LF
    // after each line.
    EXPECT_EQ(plano.readAll(), QByteArray("30712345678\r\nLeg;1;MU\xD1OZ;\r\n"));

    p.start(herramienta, {"--utf8", ruta});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.readAllStandardOutput(), QString::fromUtf8("30712345678\r\nLeg;1;MU\u00D1OZ;\r\n").toUtf8());

    // Another key gives other text: the reader must use the writer's key.
    QFile clave(dir.filePath("clave.txt"));
    ASSERT_TRUE(clave.open(QIODevice::WriteOnly));
    // With this ASCII key the tool still exits with 0, but unscrambles with that key's scramble
    // byte, so the text it writes is not what was written.
    clave.write("0123456789abcdef\n");
    clave.close();
    p.start(herramienta, {"--clave-archivo", clave.fileName(), ruta});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(p.readAllStandardOutput().startsWith("30712345678"));

    p.start(herramienta, {dir.filePath("falta.nrv")});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 1);
}

TEST(CamposExporta, TheMachinesLocaleChangesNothing) {
    tablas::Legajo l;
    l.cuil = "20123456789";
    l.nombre = "PEREZ JUAN";
    l.nacimiento = QDate(1980, 5, 7);
    l.fecha_inicio = QDate(2024, 4, 2);
    l.categoria = 1234567;
    tablas::LineaLiquidacion q;
    q.periodo = "0324";
    q.cuil = "20123456789";
    q.importes.sueldo = Money::parse("1234567.89");
    q.importes.ajustes = Money::parse("-0.0001");
    QByteArray primero;
    for (const QLocale& loc :
         {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::Spanish, QLocale::Mexico),
          QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        // setDefault changes the locale for the whole process; every locale must give the first
        // one's bytes, so no field formatting depends on it.
        QLocale::setDefault(loc);
        const QByteArray bytes =
            bytesDeTexto(lineaLegajo(l) + "\r\n" + lineaLiquidacion(q) + "\r\n" + fechaCorta(QDate(2024, 4, 10)));
        if (primero.isEmpty()) primero = bytes;
        EXPECT_EQ(bytes, primero) << loc.name().toStdString();
    }
    // Restores the C locale so the tests that follow do not inherit the last locale set here.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(primero, QByteArray("Leg;;PEREZ JUAN;;07/05/1980;;1234567;;;;;02/04/2024;20123456789;;;;;;;;;;;\r\n"
                                  "Liq0324;20123456789;1234567,89;;;;-0,0001;\r\n10/04/2024"));
}

TEST(CamposExporta, BreakersInStoredTextsBecomeBlanks) {
    struct Caso {
        QString guardado;
        QString campo;
    };
    // Separators and line breaks become blanks that trimming drops at the ends; each of the four
    // controls between A and B becomes one space. Characters the Windows code page has stay, while
    // the CJK character and the emoji (two UTF-16 units) each become one '?'.
    const Caso casos[] = {
        {"A;B", "A B"},
        {";", ""},
        {" X;\r\n", "X"},
        {"CR\rLF\nTAB\tX", "CR LF TAB X"},
        {QString("A") + QChar(0x00) + QChar(0x1F) + QChar(0x7F) + QChar(0x9F) + "B", "A    B"},
        {QString::fromUtf8("O\u2019Brien \u20AC\u2014"), QString::fromUtf8("O\u2019Brien \u20AC\u2014")},
        {QString::fromUtf8("\u4E2D x\U0001F600"), "? x?"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(campoTexto(c.guardado), c.campo) << c.guardado.toStdString();
        tablas::Legajo l;
        l.nombre = l.domicilio = l.mail = l.cbu = l.mail_laboral = c.guardado;
        const QStringList campos = lineaLegajo(l).split(';');
        // 24 pieces are 'Leg', the 22 fields and the empty text after the last ';': a blanked ';'
        // adds no field.
        ASSERT_EQ(campos.size(), 24) << c.guardado.toStdString();
        for (int i : {2, 8, 14, 15, 22}) EXPECT_EQ(campos[i], c.campo) << i;
    }
    tablas::LineaLiquidacion q;
    q.periodo = "03;4";
    // The ';' inside the period is blanked as well: 7 separators, 8 pieces.
    EXPECT_EQ(lineaLiquidacion(q).split(';').size(), 8);
}

TEST(ArchivoExporta, WindowsCodePageAndTheSameKeyBytes) {
    // The built-in key keeps its bytes: the union's reader un-scrambles with them.
    EXPECT_EQ(claveDefecto(), QByteArray("Norvalia\xD1"
                                         "Cuotas7"));
    EXPECT_EQ(claveDefecto(), claveExportaPredeterminada().toLatin1());
    QTemporaryDir dir;
    const QString ruta = dir.filePath("x.nrv");
    ArchivoExporta archivo(claveDefecto());
    archivo.crear(ruta);
    // The right single quote, euro sign and em dash lie outside Latin-1 but inside the Windows
    // code page, written as 0x92, 0x80 and 0x97, as the unscrambled bytes below show.
    archivo.escribirLinea(QString::fromUtf8("Leg;O\u2019Brien \u20AC \u2014 \u00D1;"));
    archivo.escribirLinea(QString("a\r\nb") + QChar(0x1C));  // a control inside a line never ends it
    archivo.cerrar();
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray todo = f.readAll();
    EXPECT_EQ(todo.count("\r\n"), 2);
    EXPECT_EQ(DesenmascararLinea(todo.left(todo.indexOf("\r\n")), claveDefecto()), QByteArray("Leg;O\x92"
                                                                                              "Brien \x80 \x97 \xD1;"));
    // The second line reads back as 'a  b ' with its trailing blank: writing blanks the CR, the LF
    // and 0x1C, which would scramble to '\n' under this key, but trims nothing.
    EXPECT_EQ(leerArchivoExporta(ruta, claveDefecto()),
              (QStringList{QString::fromUtf8("Leg;O\u2019Brien \u20AC \u2014 \u00D1;"), "a  b "}));
}

TEST(Desenmascarar, CommandReadsTheWindowsCodePage) {
    const QString herramienta = QStringLiteral(NORVALIA_BINARY_DIR "/desenmascarar");
    if (!QFile::exists(herramienta)) GTEST_SKIP() << "desenmascarar no esta compilado";
    QTemporaryDir dir;
    const QString ruta = dir.filePath("30712345678p0324.nrv");
    ArchivoExporta archivo(claveDefecto());
    archivo.crear(ruta);
    archivo.escribirLinea(QString::fromUtf8("Leg;O\u2019BRIEN \u20AC \u2014;"));
    archivo.cerrar();
    QProcess p;
    p.start(herramienta, {"--utf8", ruta});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QString::fromUtf8("Leg;O\u2019BRIEN \u20AC \u2014;\r\n").toUtf8());
    p.start(herramienta, {ruta});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("Leg;O\x92"
                                                    "BRIEN \x80 \x97;\r\n"));
}
