// The export file of a real sending: no stored text can shift its fields or break its lines,
// it is written in Windows-1252, and its bytes are the same whatever the machine's locale.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server_support.h"
#include "support/testdb.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"

using namespace envio;

namespace {

// Matches the "empresa" row in kLocal and names the export file in archivo(), giving
// "30712345678p0324.nrv" in the temporary folder.
const QString kCuit = "30712345678";

// Period 0324, with its "enviado" row, is the one that enviar() sends; "legajos" and "liquidacion"
// rows are added in guardarLegajos() so their texts go through parameters.
const char* kLocal = R"SQL(
insert into "empresa" values ('30712345678', 'COOP TEST', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "enviado" values ('0324', '2024-04-01', 0, 0, null, 0, 0);
)SQL";

// A stored text and the field the file must carry for it.
struct Hostil {
    // Written by guardarLegajos() into every column listed in kColumnas of one employee.
    QString guardado;
    // The exact text the line must carry in each of those fields once the file is read back.
    QString campo;
};

// The expected values show separators and line-breaking characters becoming one space each and the
// field then being trimmed: ";\r\n;" gives four spaces that trim to "". Characters outside
// Windows-1252 become one "?" per code point, so the surrogate pair of the emoji gives a single
// "?" in "x?y".
std::vector<Hostil> hostiles() {
    // C0 controls, DEL, the C1 next-line character and the Unicode line separator, none of which
    // may survive into a field.
    const QChar c01(0x01), c1b(0x1B), c7f(0x7F), c85(0x85), ls(0x2028);
    return {
        {";", ""},
        {"A;B;C", "A B C"},
        {"CR\rX", "CR X"},
        {"LF\nX", "LF X"},
        {"CRLF\r\nX", "CRLF  X"},
        {"TAB\tX", "TAB X"},
        {QString("C") + c01 + c1b + "X", "C  X"},
        {QString("D") + c7f + c85 + ls + "X", "D   X"},
        {QString::fromUtf8("O\u2019Brien \u20AC \u2014 \u00F1\u00D1"),
         QString::fromUtf8("O\u2019Brien \u20AC \u2014 \u00F1\u00D1")},
        {QString::fromUtf8("\u4E2D\u6587 \u0141"), "?? ?"},
        {QString::fromUtf8("x\U0001F600y"), "x?y"},
        {";\r\n;", ""},
    };
}

// Columns of the local "legajos" that take the hostile text, with their field in the line.
struct Columna {
    const char* nombre;
    // Index into linea.split(';'), where index 0 holds "Leg".
    int campo;  // 1-based field after "Leg"
};
// The eleven columns bound to :t in the insert of guardarLegajos(); each must come out as
// Hostil::campo at its position.
const Columna kColumnas[] = {
    {"nombre", 2},
    {"domicilio", 8},
    {"telefono", 9},
    {"mail", 14},
    {"cbu", 15},
    {"celular", 16},
    {"convenio", 17},
    {"edificio", 18},
    {"domicilio_laboral", 19},
    {"telefono_laboral", 21},
    {"mail_laboral", 22},
};

class ExportacionTextos : public ::testing::Test {
protected:
    // Opens the local database in the temporary folder and the server given by the environment,
    // then stores the hostile rows; guardarLegajos() needs the local connection open.
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        // Without a test server every test here is skipped rather than failed.
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        conexion = *c;
        base = std::make_unique<servidor::BaseUnion>(conexion);
        localPath = testdb::createLocalDatabase(tmp.path(), false);
        testdb::exec(localPath, kLocal);
        local.setDatabaseName(localPath);
        local.setParams({"user_name=sysdba"});
        local.open();
        server.setDatabaseName(base->conexion());
        server.setParams(conexion.params());
        server.open();
        guardarLegajos();
    }

    // SameBytesUnderEveryLocale changes the default locale; restoring C keeps it from leaking into
    // later tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // "20" plus the index padded to nine digits, e.g. cuil(3) = "20000000003", so the test
    // recovers the index as the CUIL modulo 1000 for up to 1000 rows.
    static QString cuil(int i) { return QStringLiteral("20%1").arg(i, 9, 10, QLatin1Char('0')); }

    // Stored through parameters, past the windows' key filters: the table may hold any text.
    void guardarLegajos() {
        // All rows go in one transaction, committed only after the last one.
        db::Transaction tr(local);
        db::Statement st(local, tr);
        const auto lista = hostiles();
        for (int i = 0; i < int(lista.size()); ++i) {
            // The single :t binding fills all eleven text columns, so each row tests every column
            // with the same hostile text.
            st.setSql(
                "insert into \"legajos\" (\"cuil\", \"nombre\", \"tipo_dni\", \"nro_dni\", \"nacimiento\", "
                "\"localidad\", \"afiliado\", \"domicilio\", \"telefono\", \"fecha_inicio\", \"motivo_baja\", "
                "\"mail\", \"cbu\", \"celular\", \"convenio\", \"edificio\", \"domicilio_laboral\", "
                "\"localidad_laboral\", \"telefono_laboral\", \"mail_laboral\") values (:cuil, :t, 'DNI', "
                ":dni, '1980-05-07', 'CAB', 1, :t, :t, '2024-04-02', -1, :t, :t, :t, :t, :t, :t, 'LPL', :t, :t)");
            st.setString("cuil", cuil(i));
            // Distinct document numbers, 10000000 + i.
            st.setString("dni", QString::number(10000000 + i));
            st.setString("t", lista[size_t(i)].guardado);
            st.execute();
            // One settlement row per employee, so the file holds one "Liq" line each: 1 + 2 × 12 =
            // 25 lines for twelve texts.
            st.setSql("insert into \"liquidacion\" values ('0324', :cuil, 1234567.89, 18518.5183, 0.0001, 0, -1.5, 0)");
            st.setString("cuil", cuil(i));
            st.execute();
        }
        tr.commit();
    }

    // The fixed date makes every date in the file and in the server record the same on every run.
    ResultadoEnvio enviar() {
        OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = bytesDeTexto(claveExportaPredeterminada());
        op.hoy = QDate(2024, 4, 10);
        AvisosEnvio av;
        av.progreso = [](const QString&) {};
        av.mensaje = [this](const QString& m) { mensajes << m; };
        // Answers yes whenever asked to overwrite the settlement, as every sending after the first
        // in the locale test repeats period 0324.
        av.sobrescribirLiquidacion = [] { return true; };
        EnvioPeriodo envio(texporta, Tnorvalia);
        return envio.enviar("0324", op, av);
    }

    QString archivo() const { return tmp.filePath(kCuit + "p0324.nrv"); }
    QByteArray bytesArchivo() const {
        QFile f(archivo());
        // An unreadable file yields empty bytes, which the locale test rejects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    servidor::Conexion conexion;
    std::unique_ptr<servidor::BaseUnion> base;
    QTemporaryDir tmp;
    QString localPath;
    db::Database local;
    db::Database server;
    // Declared after local and server, so these members are built once those objects exist; the
    // database is opened later in SetUp.
    db::Transaction texporta{local};
    norvalia::Conexion conexionUnion{server};
    norvalia::Transaccion Tnorvalia{conexionUnion};
    QStringList mensajes;
};

TEST_F(ExportacionTextos, HostileTextsNeverShiftFieldsOrBreakLines) {
    ASSERT_EQ(enviar().fin, FinEnvio::Completo) << mensajes.join("\n").toStdString();
    const auto lista = hostiles();
    const QByteArray todo = bytesArchivo();
    // Company line, one line per employee, one per settlement line: nothing else ends a line.
    EXPECT_EQ(todo.count("\r\n"), 1 + 2 * int(lista.size()));

    // Reads the masked file with the same key used to write it.
    const QStringList lineas = leerArchivoExporta(archivo(), bytesDeTexto(claveExportaPredeterminada()));
    ASSERT_EQ(lineas.size(), 1 + 2 * int(lista.size()));
    EXPECT_EQ(lineas[0], kCuit);
    int legajos = 0;
    for (const QString& linea : lineas.mid(1)) {
        const QStringList campos = linea.split(';');
        if (linea.startsWith("Liq")) {
            EXPECT_EQ(campos.size(), 8) << linea.toStdString();
            continue;
        }
        ASSERT_TRUE(linea.startsWith("Leg;")) << linea.toStdString();
        // Any separator left inside a stored text would change this count.
        ASSERT_EQ(campos.size(), 24) << linea.toStdString();  // "Leg", 22 fields, the empty end
        // E.g. "20000000011" % 1000 = 11, the index of the last text.
        const int i = int(campos[12].toLongLong() % 1000);    // field 12 is the CUIL
        ASSERT_LT(i, int(lista.size()));
        for (const Columna& c : kColumnas)
            EXPECT_EQ(campos[c.campo], lista[size_t(i)].campo) << c.nombre << " of " << linea.toStdString();
        ++legajos;
    }
    EXPECT_EQ(legajos, int(lista.size()));

    // Windows-1252 on disk: ’ € — are single bytes there, unlike Latin-1 which has no place for them.
    const QByteArray plano = DesenmascararLinea(todo, bytesDeTexto(claveExportaPredeterminada()));
    EXPECT_TRUE(
        plano.contains("O\x92"
                       "Brien \x80 \x97 \xF1\xD1;"))
        << "the text in the code page";
}

TEST_F(ExportacionTextos, SameBytesUnderEveryLocale) {
    QByteArray primero;
    for (const QLocale& l :
         {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::Spanish, QLocale::Mexico),
          QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(l);
        ASSERT_EQ(enviar().fin, FinEnvio::Completo) << l.name().toStdString() << mensajes.join("\n").toStdString();
        const QByteArray bytes = bytesArchivo();
        ASSERT_FALSE(bytes.isEmpty());
        // The first locale's bytes are the reference for every later one.
        if (primero.isEmpty())
            primero = bytes;
        else
            EXPECT_EQ(bytes, primero) << "file under " << l.name().toStdString();
    }
    const QStringList lineas = leerArchivoExporta(archivo(), bytesDeTexto(claveExportaPredeterminada()));
    ASSERT_GE(lineas.size(), 2);
    // Birth date 1980-05-07 and start date 2024-04-02 come out as dd/MM/yyyy with a four-digit
    // year under every locale.
    EXPECT_TRUE(lineas[1].contains(";07/05/1980;")) << lineas[1].toStdString();
    EXPECT_TRUE(lineas[1].contains(";02/04/2024;")) << lineas[1].toStdString();
    // The last settlement line is that of cuil(11); decimals use a comma, without thousands
    // separators, and the line ends with an empty field.
    EXPECT_EQ(lineas.last(), "Liq0324;" + cuil(int(hostiles().size()) - 1) + ";1234567,89;18518,5183;0,0001;0;-1,5;");
    // The server's record of the import carries the same four-digit year.
    EXPECT_EQ(base->scalar("select first 1 \"actualizacion\" from \"legajos\""), "Importacion 10/04/2024");
}

}  // namespace

int main(int argc, char** argv) {
    // Qt objects used by the sending need a core application.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
