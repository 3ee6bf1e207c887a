/*
 * Tests the company list the program keeps in an INI file and the helpers built around it. Saving
 * rewrites only that list, keeps other keys and leaves the file owner-only. Lookups find a company
 * by CUIT or by database path and put the installation's own database first. Periods are four
 * digits, month then two-digit year, and they give the next due date and its state. A summary is
 * read from each company's database without leaving the file open.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "app/empresas_datos.h"
#include "core/empresas.h"
#include "core/settings.h"
#include "support/testdb.h"

using empresas::Empresa;

namespace {
// Test literals are converted as UTF-8, so any non-ASCII text stays intact.
QString t(const char* s) { return QString::fromUtf8(s); }

// Resolves every link under /proc/self/fd and compares its target with the file's canonical path,
// so a dotted or relative name still matches the descriptor.
bool abiertoPorEsteProceso(const QString& file) {
    const QString real = QFileInfo(file).canonicalFilePath();
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == real) return true;
    return false;
}
}  // namespace

// From these cases, a server path has a host, with an optional /port, then a colon, then something
// after it. A single drive letter before the colon is a local path, and "oficina:" with nothing
// after it is not a server path.
TEST(EmpresasLista, ServerPathsAreToldFromFiles) {
    struct Case {
        const char* base;
        bool servidor;
    };
    const Case cases[] = {
        {"/home/ana/.local/share/norvalia/norvalia.fdb", false},
        {"norvalia.fdb", false},
        {"empresas/30712345679/norvalia.fdb", false},
        {"c:\\norvalia\\norvalia.fdb", false},
        {"C:/norvalia/norvalia.fdb", false},
        {"oficina:/srv/fb/empresa.fdb", true},
        {"oficina/3051:/srv/fb/empresa.fdb", true},
        {"192.168.0.10:c:\\datos\\empresa.fdb", true},
        {"localhost/3355:empresa_a", true},
        {"inet://127.0.0.1:3050//srv/empresa.fdb", true},
        {"oficina:", false},
        {"", false},
    };
    // The path is streamed on failure so the failing case is named.
    for (const Case& c : cases) EXPECT_EQ(empresas::esRutaDeServidor(t(c.base)), c.servidor) << c.base;
}

TEST(EmpresasLista, SavedListReadsBackAndKeepsTheOtherKeys) {
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("norvalia.ini");
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("union/database", "sindicato:/srv/union.fdb");
        s.setValue("backup/folder", "/bkp");
    }
    // The second entry has semicolons, commas, quotes and an '=' that the INI encoding must read
    // back unchanged. The third entry leaves its name and both last fields empty.
    const std::vector<Empresa> lista = {
        {tmp.filePath("norvalia.fdb"), "30712345679", "Cooperativa Uno", "", ""},
        {"oficina/3051:/srv/fb/b.fdb", "20123456786", "Empresa; Dos, \"SA\"", "CLERK", "s3cr=t"},
        {tmp.filePath("empresas/27111111110/norvalia.fdb"), "27111111110", "", "", ""},
    };
    ASSERT_TRUE(empresas::guardar(ini, lista));
    EXPECT_EQ(empresas::leer(ini), lista);
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_EQ(s.value("union/database").toString(), "sindicato:/srv/union.fdb");
    EXPECT_EQ(s.value("backup/folder").toString(), "/bkp");
    // None of the group or other read and write bits may be set after saving.
    EXPECT_EQ(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // A shorter list leaves nothing of the longer one behind.
    ASSERT_TRUE(empresas::guardar(ini, {lista[0]}));
    // Saving the shorter list drops the entries it no longer holds. A file that does not exist
    // reads as an empty list, not as an error.
    EXPECT_EQ(empresas::leer(ini), std::vector<Empresa>{lista[0]});
    EXPECT_TRUE(empresas::leer(tmp.filePath("no-existe.ini")).empty());
}

TEST(EmpresasLista, ServerPasswordInAFileOthersCanReadIsClosed) {
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("norvalia.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[empresas]\n1\\base=oficina:/srv/b.fdb\n1\\user=CLERK\n1\\password=clave\nsize=1\n");
    }
    // Adds the other-read bit so that protegerArchivo has something to close.
    ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // An empty message means protegerArchivo succeeded. The password must still read back
    // afterwards.
    EXPECT_EQ(Settings::protegerArchivo(ini), QString());
    EXPECT_FALSE(QFile::permissions(ini) & QFile::ReadOther);
    EXPECT_EQ(empresas::leer(ini).at(0).clave, "clave");
}

TEST(EmpresasLista, TheInstallationsDatabaseIsAlwaysTheFirstCompany) {
    const Empresa otra{"/datos/empresas/20123456786/norvalia.fdb", "20123456786", "Dos", "", ""};
    const Empresa propia{"/datos/norvalia.fdb", "30712345679", "Uno", "", ""};
    // Paths are compared after cleaning, so "/./" and a doubled slash name the same file. The
    // entry that is added carries the cleaned path.
    const auto vacia = empresas::conLaPrimera({}, "/datos/./norvalia.fdb");
    ASSERT_EQ(vacia.size(), 1u);
    EXPECT_EQ(vacia[0].base, "/datos/norvalia.fdb");
    const auto agregada = empresas::conLaPrimera({otra}, "/datos/norvalia.fdb");
    ASSERT_EQ(agregada.size(), 2u);
    EXPECT_EQ(agregada[0].base, "/datos/norvalia.fdb");
    EXPECT_EQ(agregada[1], otra);
    // Listed already (the office may have put it second): the list stays as it is.
    EXPECT_EQ(empresas::conLaPrimera({otra, propia}, "/datos//norvalia.fdb"), (std::vector<Empresa>{otra, propia}));
}

// The first entry's CUIT is empty, yet an empty CUIT or one of only blanks and dashes gives -1, so
// a blank query never matches it. Dashes in the query are ignored: "20-12345678-6" finds position
// 1.
TEST(EmpresasLista, LookUpByCuitAndByDatabase) {
    const std::vector<Empresa> lista = {{"/d/norvalia.fdb", "", "", "", ""},
                                        {"/d/empresas/20123456786/norvalia.fdb", "20123456786", "", "", ""},
                                        {"oficina:/srv/c.fdb", "30712345679", "", "", ""}};
    struct Case {
        const char* cuit;
        int posicion;
    };
    const Case cases[] = {{"20123456786", 1}, {"20-12345678-6", 1}, {"30712345679", 2}, {"27111111110", -1},
                          {"", -1},           {"  -        - ", -1}};
    for (const Case& c : cases) EXPECT_EQ(empresas::buscarPorCuit(lista, t(c.cuit)), c.posicion) << c.cuit;
    // Local paths are compared after ".." is resolved, so this path finds position 0. The server
    // path matches as written.
    EXPECT_EQ(empresas::buscarPorBase(lista, "/d/empresas/../norvalia.fdb"), 0);
    EXPECT_EQ(empresas::buscarPorBase(lista, "oficina:/srv/c.fdb"), 2);
    EXPECT_EQ(empresas::buscarPorBase(lista, "/otra/norvalia.fdb"), -1);
    // The new database goes under the data folder in empresas/<CUIT digits>/, with the dashes
    // stripped from the CUIT.
    EXPECT_EQ(empresas::baseNueva("/home/ana/.local/share/norvalia", "20-12345678-6"),
              "/home/ana/.local/share/norvalia/empresas/20123456786/norvalia.fdb");
    // The name is trimmed and the CUIT is shown with dashes after its 2nd and 10th digits.
    EXPECT_EQ(empresas::titulo("Cooperativa Uno ", "30712345679"),
              "Retenciones NORVALIA - Cooperativa Uno (30-71234567-9)");
}

// The period is the one after the last sent. If nothing was sent it is the last period saved, and
// with neither it is the month before today. It falls due on the 15th of the following month.
// While the period's own month runs the state is "al dia"; after that it counts days, e.g. period
// 1126 checked on the 1st of the next month gives 14 days, then one day (singular), then "vence
// hoy", then "vencido".
TEST(EmpresasVencimiento, NextDueDateAndItsState) {
    struct Case {
        const char* enviado;
        const char* liquidado;
        const char* hoy;
        const char* periodo;
        const char* vence;
        const char* estado;
    };
    const Case cases[] = {
        // The period after the last one sent; its month still runs.
        {"1026", "1026", "2026-11-20", "1126", "2026-12-15", "al dia"},
        // Its month is over: the days to the 15th of the next one.
        {"1026", "1126", "2026-12-01", "1126", "2026-12-15", "vence en 14 dias"},
        {"1026", "1126", "2026-12-14", "1126", "2026-12-15", "vence en 1 dia"},
        {"1026", "1126", "2026-12-15", "1126", "2026-12-15", "vence hoy"},
        {"1026", "1126", "2026-12-16", "1126", "2026-12-15", "vencido"},
        // The year turns: December is due on January 15th.
        {"1126", "1226", "2027-01-05", "1226", "2027-01-15", "vence en 10 dias"},
        {"1126", "", "2027-02-01", "1226", "2027-01-15", "vencido"},
        // Never sent: the last period saved; nothing saved: the month before today.
        {"", "0926", "2026-12-13", "0926", "2026-10-15", "vencido"},
        {"", "", "2026-12-13", "1126", "2026-12-15", "vence en 2 dias"},
        {"", "", "2027-01-03", "1226", "2027-01-15", "vence en 12 dias"},
    };
    // Each failure streams the sent period and today's date to name its case.
    for (const Case& c : cases) {
        const auto v =
            empresas_datos::proximoVencimiento(t(c.enviado), t(c.liquidado), QDate::fromString(t(c.hoy), Qt::ISODate));
        EXPECT_EQ(v.periodo, t(c.periodo)) << c.enviado << " " << c.hoy;
        EXPECT_EQ(v.vence, QDate::fromString(t(c.vence), Qt::ISODate)) << c.enviado << " " << c.hoy;
        EXPECT_EQ(v.estado, t(c.estado)) << c.enviado << " " << c.hoy;
    }
}

// December rolls over to January of the next year, and month 13 gives an empty period.
// periodoAntes compares year before month, so 1225 comes before 0126 even though it is greater as
// text, and a period is not before itself.
TEST(EmpresasVencimiento, PeriodsFollowTheCalendar) {
    EXPECT_EQ(empresas_datos::periodoSiguiente("1226"), "0127");
    EXPECT_EQ(empresas_datos::periodoSiguiente("0126"), "0226");
    EXPECT_EQ(empresas_datos::periodoSiguiente("1326"), "");
    EXPECT_TRUE(empresas_datos::periodoAntes("1225", "0126"));
    EXPECT_FALSE(empresas_datos::periodoAntes("0126", "1225"));
    EXPECT_FALSE(empresas_datos::periodoAntes("0326", "0326"));
}

// The chooser's figures come from each database, read and closed again.
TEST(EmpresasResumen, FiguresOfADatabaseAndAMissingOne) {
    testdb::initEmbedded();
    QTemporaryDir tmp;
    const QString base = testdb::createLocalDatabase(tmp.path());
    // The rows make text order and calendar order disagree. The latest period saved is 1126, not
    // 1225. The latest row whose fourth column is 1 is 1026, and the send date and unprinted
    // receipt come from that row's fifth and sixth columns.
    testdb::exec(base,
                 "delete from \"empresa\";"
                 "insert into \"empresa\" values ('30712345679', 'Cooperativa Uno', '', '', '', '');"
                 "insert into \"enviado\" values ('0926', '2026-10-01', 100, 1, '2026-10-05', 1, 0);"
                 "insert into \"enviado\" values ('1026', '2026-11-01', 100, 1, '2026-11-07', 0, 0);"
                 "insert into \"enviado\" values ('1126', '2026-12-01', 100, 0, null, 0, 0);"
                 "insert into \"enviado\" values ('1225', '2026-01-02', 100, 1, '2026-01-05', 1, 0);");
    const auto r = empresas_datos::leerResumen({base, "", "", "", ""});
    EXPECT_EQ(r.problema, "");
    EXPECT_EQ(r.cuit, "30712345679");
    EXPECT_EQ(r.nombre, "Cooperativa Uno");
    EXPECT_EQ(r.ultimaLiquidada, "1126");
    EXPECT_EQ(r.ultimoEnviado, "1026");
    EXPECT_EQ(r.fechaEnvio, QDate(2026, 11, 7));
    EXPECT_FALSE(r.boletaImpresa);
    // Read without holding it: no descriptor of this process points at the file any more.
    EXPECT_FALSE(abiertoPorEsteProceso(base));

    // A database that is not there does not throw. It gives a problem text and keeps the name
    // taken from the list entry.
    const auto falta =
        empresas_datos::leerResumen({tmp.filePath("empresas/20123456786/norvalia.fdb"), "20123456786", "Dos", "", ""});
    EXPECT_EQ(falta.problema, "no se encuentra la base");
    EXPECT_EQ(falta.nombre, "Dos");
}
