/*
 * Checks the gbak command lines the backup code builds and splits back, how the tool is found, and
 * where backups go. Each built text holds the switch, the user and two quoted names in a fixed
 * order, and splitParameters must return every quoted name exactly as given. The password never
 * enters the command line; it travels in the tool's environment. locateGbak prefers a runnable
 * gbak beside the program over the system path, and ensureFolder creates a missing folder with its
 * parents.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backup/gbak.h"

using namespace backup;

// The exact texts keep two blanks after the switch and quote both names, for Windows and Unix
// paths alike.
TEST(BackupParameters, ExactTexts) {
    EXPECT_EQ(backupParameters("SYSDBA", "norvalia.fdb", "c:\\bkp_norvalia\\norvalia.fbk"),
              QString(" -b  -user SYSDBA \"norvalia.fdb\" \"c:\\bkp_norvalia\\norvalia.fbk\""));
    EXPECT_EQ(restoreParameters("SYSDBA", "c:\\bkp_norvalia\\norvalia.fbk", "norvalia.fdb"),
              QString(" -c  -user SYSDBA \"c:\\bkp_norvalia\\norvalia.fbk\" \"norvalia.fdb\""));
    EXPECT_EQ(backupParameters("SYSDBA", "norvalia.fdb", "/home/ana/bkp_norvalia/norvalia.fbk"),
              QString(" -b  -user SYSDBA \"norvalia.fdb\" \"/home/ana/bkp_norvalia/norvalia.fbk\""));
}

TEST(BackupParameters, QuotesDoubleInnerQuotesAndKeepBlanks) {
    struct Case {
        QString name, expected;
    };
    // quoted wraps a name in double quotes and doubles each inner quote, so a"b becomes "a""b"; an
    // empty name still gives a pair of quotes and stays one argument.
    const Case cases[] = {
        {"norvalia.fdb", "\"norvalia.fdb\""},
        {"", "\"\""},
        {"Mis Datos/norvalia.fdb", "\"Mis Datos/norvalia.fdb\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"\"", "\"\"\"\"\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted(c.name), c.expected) << c.name.toStdString();
}

// Both the raw text and its split pieces are checked, so neither a password switch nor the checked
// string can reach the tool's argument list.
TEST(BackupParameters, NoPasswordInTheCommandLine) {
    for (const QString& text :
         {backupParameters("SYSDBA", "norvalia.fdb", "x.fbk"), restoreParameters("SYSDBA", "x.fbk", "norvalia.fdb")}) {
        EXPECT_FALSE(text.contains("password", Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains("pinecrest")) << text.toStdString();
        EXPECT_FALSE(splitParameters(text).contains("-password", Qt::CaseInsensitive));
    }
}

// The user and password reach gbak through ISC_USER and ISC_PASSWORD in the process environment
// instead.
TEST(BackupParameters, PasswordGoesThroughTheToolsEnvironment) {
    BackupConfig c;
    c.user = "SYSDBA";
    c.password = "s3cr3t";
    const QProcessEnvironment env = toolEnvironment(c);
    EXPECT_EQ(env.value("ISC_USER"), QString("SYSDBA"));
    EXPECT_EQ(env.value("ISC_PASSWORD"), QString("s3cr3t"));
}

TEST(BackupParameters, SplitTable) {
    struct Case {
        QString text;
        QStringList args;
    };
    // Blanks separate pieces, a doubled quote inside quotes gives one quote, an empty quoted pair
    // gives an empty argument, blanks alone give none, and quotes inside a word join its parts:
    // x"y z"w becomes xy zw.
    const Case cases[] = {
        {" -b  -user SYSDBA \"norvalia.fdb\" \"c:\\bkp_norvalia\\norvalia.fbk\"",
         {"-b", "-user", "SYSDBA", "norvalia.fdb", "c:\\bkp_norvalia\\norvalia.fbk"}},
        {" -c  -user SYSDBA \"/home/ana/Mis Copias/norvalia.fbk\" \"norvalia.fdb\"",
         {"-c", "-user", "SYSDBA", "/home/ana/Mis Copias/norvalia.fbk", "norvalia.fdb"}},
        {"\"a\"\"b\" \"\"", {"a\"b", ""}},
        {"   ", {}},
        {"", {}},
        {"x\"y z\"w", {"xy zw"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitParameters(c.text), c.args) << c.text.toStdString();
}

TEST(BackupParameters, BuiltTextsSplitBackIntoTheirPieces) {
    // Names with blanks, inner quotes and blanks at their edges are tried in every source and
    // target pair, each of which must split back unchanged.
    const QStringList names = {"norvalia.fdb", "/tmp/con blancos/norvalia.fbk", "comilla\"dentro", "  bordes  ",
                               "dos\"\"comillas"};
    for (const QString& a : names) {
        for (const QString& b : names) {
            EXPECT_EQ(splitParameters(backupParameters("SYSDBA", a, b)), QStringList({"-b", "-user", "SYSDBA", a, b}));
            EXPECT_EQ(splitParameters(restoreParameters("SYSDBA", a, b)), QStringList({"-c", "-user", "SYSDBA", a, b}));
        }
    }
}

// The program's restores never create the shadow files a backup names, and the first of them
// brings the objects without a row; the backup stays fourth and the target last, as the tool
// takes them.
TEST(BackupParameters, TheProgramsRestores) {
    EXPECT_EQ(restoreParametersFor("SYSDBA", "/b/norvalia.fbk", "norvalia.fdb", RestoreScope::Everything),
              QString(" -c  -user SYSDBA \"/b/norvalia.fbk\" -kill \"norvalia.fdb\""));
    EXPECT_EQ(restoreParametersFor("SYSDBA", "/b/norvalia.fbk", "objetos.fdb", RestoreScope::ObjectsOnly),
              QString(" -c  -user SYSDBA \"/b/norvalia.fbk\" -kill -meta_data \"objetos.fdb\""));
    EXPECT_EQ(splitParameters(restoreParametersFor("SYSDBA", "a b\"c", "d", RestoreScope::ObjectsOnly)),
              QStringList({"-c", "-user", "SYSDBA", "a b\"c", "-kill", "-meta_data", "d"}));
}

TEST(BackupParameters, NameForTool) {
    // A database inside the program folder is given by its bare name, with or without a trailing
    // slash; one elsewhere keeps its full path.
    EXPECT_EQ(nameForTool("/opt/norvalia/norvalia.fdb", "/opt/norvalia"), QString("norvalia.fdb"));
    EXPECT_EQ(nameForTool("/opt/norvalia/norvalia.fdb", "/opt/norvalia/"), QString("norvalia.fdb"));
    EXPECT_EQ(nameForTool("/var/datos/norvalia.fdb", "/opt/norvalia"), QString("/var/datos/norvalia.fdb"));
    // A company on the office's server keeps the server's name (a file name would be resolved
    // against the program's folder).
    EXPECT_EQ(nameForTool("oficina/3050:/srv/empresa.fdb", "/opt/norvalia"), QString("oficina/3050:/srv/empresa.fdb"));
    EXPECT_EQ(nameForTool("oficina:empresa_b", "/opt/norvalia"), QString("oficina:empresa_b"));
}

namespace {
// The ASSERT here ends only this helper, not the calling test; the execute bit is set only when
// asked.
void writeFile(const QString& path, bool executable) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) p |= QFile::ExeOwner;
    f.setPermissions(p);
}
}  // namespace

TEST(BackupLocate, BesideTheProgramFirstThenTheSystem) {
    QTemporaryDir program, system, empty;
    const QString systemGbak = system.filePath("gbak");
    writeFile(systemGbak, true);

    // With nothing beside the program, the system path is returned when it exists and an empty
    // string otherwise.
    EXPECT_EQ(locateGbak(empty.path(), systemGbak), systemGbak);
    EXPECT_EQ(locateGbak(empty.path(), system.filePath("missing")), QString());

    writeFile(program.filePath("gbak"), false);  // not runnable: not a tool
    EXPECT_EQ(locateGbak(program.path(), systemGbak), systemGbak);

    // Once runnable, the program's own copy wins even when the system one is missing.
    writeFile(program.filePath("gbak"), true);
    EXPECT_EQ(locateGbak(program.path(), systemGbak), program.filePath("gbak"));
    EXPECT_EQ(locateGbak(program.path(), system.filePath("missing")), program.filePath("gbak"));
}

TEST(BackupFolder, MissingFolderIsCreatedWithItsParents) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("home/ana/bkp_norvalia");
    ASSERT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(ensureFolder(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(ensureFolder(folder));  // already there

    // A plain file where the folder should be, and an empty path, both give false.
    writeFile(tmp.filePath("archivo"), false);
    EXPECT_FALSE(ensureFolder(tmp.filePath("archivo")));  // a file where the folder should be
    EXPECT_FALSE(ensureFolder(QString()));

    BackupConfig c;
    c.backupFolder = folder;
    EXPECT_EQ(c.backupFile(), folder + "/norvalia.fbk");
}
