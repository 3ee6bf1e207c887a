// The road of one month through the real windows, offscreen, with the union's real server on
// loopback: company data, an employee saved, the worksheet filled and saved, the period sent;
// then the server's tables, the local period row, the export file and the progress lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/menu.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "memtable/grid.h"
#include "widgets/maskedit.h"
#include "widgets/datebox.h"
#include <QCheckBox>
#include "modal/modal.h"
#include "reference/empresa.h"
#include "reference/legajos.h"
#include "report/report.h"
#include "server_support.h"
#include "settlement/liquidacion.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "envio/exporta.h"
#include "envio/exportfile.h"

namespace {

// Keeps the text of every logged modal request except dialogs, in log order; each step clears the
// log first, so a step sees only its own messages.
QStringList textos() {
    QStringList out;
    for (const modal::Request& r : modal::log())
        if (r.kind != modal::Kind::Dialog) out << r.text;
    return out;
}

// SetUp skips the whole test when NORVALIA_TEST_SERVER is unset; otherwise each test gets a fresh
// TestApp and its own throwaway union database.
class Recorrido : public ::testing::Test {
protected:
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        app = std::make_unique<TestApp>();
        base = std::make_unique<servidor::BaseUnion>(*c);
        // The program's union connection is pointed at the throwaway database, so the rows checked
        // later are only this test's.
        DataModule2->base_norvalia.setDatabaseName(base->conexion());
        DataModule2->base_norvalia.setParams(c->params());
        // Every Choice is answered with 0 and every other request with 1, so no modal window waits
        // for a user.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
    }
    // The menu is destroyed first, while the application it was built in still exists; the
    // throwaway database is dropped last.
    void TearDown() override {
        menu.reset();
        app.reset();
        base.reset();
    }

    // Opens a window through its menu item, as the user does.
    template <typename W>
    W* abrir(const char* item, const char* nombre) {
        // The menu item and the window are both found by object name; a failed lookup is only an
        // EXPECT here, so callers follow with ASSERT_TRUE.
        menu->findChild<QAction*>(item)->trigger();
        auto* w = qobject_cast<W*>(menu->findChildWindow(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    // The window is closed through its MDI subwindow and awaited until deleted (the QPointer turns
    // null), so the next abrir never finds the old one.
    void cerrar(QWidget* w) {
        QPointer<QWidget> p(w);
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }));
    }
    // Key events go to the focused widget, so focus is awaited before typing; on line edits the
    // text is selected so that Delete removes the old value.
    static void escribir(QWidget* e, const QString& texto) {
        e->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return e->hasFocus(); }));
        if (auto* le = qobject_cast<QLineEdit*>(e)) le->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
    }
    // The first key pressed on the cell opens its editor with that character; the rest go to the
    // editor that now has focus, and Return commits. For "1000", '1' opens it and "000" follows.
    static void celda(TFliquidacion* w, int fila, const QString& campo, const QString& texto) {
        memtable::Grid* g = w->JvDBGrid1;
        g->setFocus();
        g->setCurrentIndex(g->cell(fila, campo));
        QTest::keyClick(g, texto.at(0).toLatin1());
        ASSERT_TRUE(g->activeEditor()) << qPrintable(campo);
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    std::unique_ptr<TestApp> app;
    std::unique_ptr<servidor::BaseUnion> base;
    std::unique_ptr<TFmenu> menu;
};

TEST_F(Recorrido, OneMonthFromCompanyDataToTheUnion) {
    menu = std::make_unique<TFmenu>();
    menu->show();
    // The menu must be the active window, or focus and simulated keys would not reach its child
    // widgets.
    QApplication::setActiveWindow(menu.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));
    // Messages shown while the menu opened are discarded so the first check sees only the company
    // step.
    modal::clearLog();

    // Company data.
    auto* empresa = abrir<TFempresas>("Datos1", "Fempresas");
    ASSERT_TRUE(empresa);
    escribir(empresa->DBEdit8, "30712345671");  // a CUIT with its right check digit
    escribir(empresa->DBEdit2, "COOP NORTE");
    escribir(empresa->DBEdit3, "SARMIENTO 10");
    escribir(empresa->DBEdit4, "LPL");
    escribir(empresa->DBEdit6, "4444-5555");
    escribir(empresa->DBEdit7, "coop@norte.ar");
    QTest::mouseClick(empresa->Button2, Qt::LeftButton);
    EXPECT_EQ(textos(), QStringList{"Datos guardados con exito."});
    cerrar(empresa);

    // Two employees: a member and one who is not.
    modal::clearLog();
    auto* legajos = abrir<TFlegajos>("Afiliados2", "Flegajos");
    ASSERT_TRUE(legajos);
    escribir(legajos->cuil, "20333333334");
    // Tab leaves the CUIL field; the name is then typed into its field without clearing, as it
    // starts empty.
    QTest::keyClick(legajos->cuil, Qt::Key_Tab);
    QTest::keyClicks(legajos->nombre, "GOMEZ ANA");
    escribir(legajos->nro_dni, "30111222");
    // Typed through the date mask, these digits become 02/03/1990, the birth date the server and
    // the file later show.
    escribir(legajos->nacimiento, "02031990");
    escribir(legajos->domicilio, "MITRE 5");
    // Checking the box makes GOMEZ ANA a member; the server's afiliado column and the file then
    // read "1".
    QTest::mouseClick(legajos->afiliado, Qt::LeftButton);
    QTest::mouseClick(legajos->Button4, Qt::LeftButton);
    EXPECT_EQ(textos(), QStringList{"La Grabacion fue exitosa!!!"});

    modal::clearLog();
    QTest::mouseClick(legajos->Button3, Qt::LeftButton);  // Nuevo Legajo
    escribir(legajos->cuil, "20111111112");
    QTest::keyClick(legajos->cuil, Qt::Key_Tab);
    QTest::keyClicks(legajos->nombre, "ALVAREZ ANA");
    escribir(legajos->nro_dni, "20111111");
    QTest::mouseClick(legajos->Button4, Qt::LeftButton);
    EXPECT_EQ(textos(), QStringList{"La Grabacion fue exitosa!!!"});
    cerrar(legajos);

    // The worksheet of March 2024, filled and saved.
    modal::clearLog();
    auto* liq = abrir<TFliquidacion>("LiquidarConceptos1", "Fliquidacion");
    ASSERT_TRUE(liq);
    escribir(liq->periodo, "0324");
    // Tab leaves the period, which loads the worksheet with one line per employee, two here.
    QTest::keyClick(liq->periodo, Qt::Key_Tab);
    ASSERT_EQ(liq->Rxliq->recordCount(), 2);
    celda(liq, 0, "sueldo", "1000");  // ALVAREZ ANA (CUIL order)
    celda(liq, 1, "sueldo", "2000");  // GOMEZ ANA, member
    QTest::mouseClick(liq->Button2, Qt::LeftButton);
    EXPECT_EQ(textos(), QStringList{"La liquidacion se grabo con exito!!!"});
    cerrar(liq);

    // The period sent to the union.
    modal::clearLog();
    auto* exporta = abrir<TFexporta>("EnviarInformacion1", "Fexporta");
    ASSERT_TRUE(exporta);
    escribir(exporta->periodo, "0324");
    QTest::mouseClick(exporta->Button1, Qt::LeftButton);
    EXPECT_EQ(textos(), QStringList{"Datos enviados a NORVALIA con exito."});
    // The progress memo is checked line by line, in order, including the counts of records sent.
    EXPECT_EQ(exporta->Memo1->toPlainText().split('\n'),
              (QStringList{"Iniciando proceso ....", "CUIT de la Cooperativa chequeado.", "Enviando Legajos ",
                           "Se enviaron 2 legajos a NORVALIA", "Se enviaron 2 legajos liquidados"}));
    EXPECT_TRUE(exporta->Button2->isVisible());
    EXPECT_EQ(exporta->importeBoleta(), db::Money::fromInt(85));  // 40 + 15 + 30

    // The server shows dates as dd/MM/yyyy, so this text matches its date columns.
    const QString hoy = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(base->rows("select * from \"empresa\""),
              (std::vector<QStringList>{{"1", "COOP NORTE", "SARMIENTO 10", "LPL", "4444-5555", "coop@norte.ar",
                                         "30712345671", "", "0", "30/12/1899"}}));
    const auto legajosServidor = base->rows(
        "select \"legajo\", \"nombre\", \"empresa\", \"nro_dni\", \"nacimiento\", \"afiliado\", \"fecha_baja\", "
        "\"cuil\", \"motivo_baja\", \"actualizacion\", \"domicilio_laboral\", \"localidad_laboral\" "
        "from \"legajos\" order by \"legajo\"");
    // Ordered by legajo, which holds the DNI, so 20111111 comes before 30111222; ALVAREZ ANA has
    // no birth date and shows 30/12/1899, and both work addresses come from the company's data.
    EXPECT_EQ(legajosServidor, (std::vector<QStringList>{
                                   {"20111111", "ALVAREZ ANA", "1", "20111111", "30/12/1899", "0", "30/12/1899",
                                    "20111111112", "-1", "Importacion " + hoy, "SARMIENTO 10", "LPL"},
                                   {"30111222", "GOMEZ ANA", "1", "30111222", "02/03/1990", "1", "30/12/1899",
                                    "20333333334", "-1", "Importacion " + hoy, "SARMIENTO 10", "LPL"},
                               }));
    // Only the member has a union fee: 40 for GOMEZ ANA, 0 for ALVAREZ ANA; the other column is 15
    // and 30.
    EXPECT_EQ(base->rows("select * from \"liqcoop\" order by \"cuil\""),
              (std::vector<QStringList>{
                  {"1", "0324", "20111111112", "1000", "0", "15", "0", "0", hoy},
                  {"1", "0324", "20333333334", "2000", "40", "30", "0", "0", hoy},
              }));
    // The sending's summary holds the period as MM/yyyy and the totals: 3000 = 1000 + 2000, 40,
    // and 45 = 15 + 30.
    EXPECT_EQ(base->rows("select * from \"registro\""),
              (std::vector<QStringList>{{"30712345671", "03/2024", hoy + " 00:00:00", "3000", "40", "45", "0", "0"}}));
    // Locally the period is marked sent, with today's date in ISO form.
    EXPECT_EQ(testdb::scalar(app->localDb(),
                             "select \"enviado\" || ' ' || \"fecha_envio\" from \"enviado\" "
                             "where \"periodo\" = '0324'"),
              "1 " + QDate::currentDate().toString(Qt::ISODate));

    // The export file beside the program, un-scrambled and read back field by field.
    const QStringList lineas = envio::leerArchivoExporta(QDir(app->dir()).filePath("30712345671p0324.nrv"),
                                                         envio::bytesDeTexto(envio::claveExportaPredeterminada()));
    // Five lines: the CUIT header, two "Leg" lines and two "Liq0324" lines.
    ASSERT_EQ(lineas.size(), 5);
    EXPECT_EQ(lineas[0], "30712345671");
    QStringList gomez;
    for (const QString& l : lineas)
        if (l.startsWith("Leg;30111222;")) gomez = l.split(';');
    ASSERT_EQ(gomez.size(), 24);  // "Leg", 22 fields, and the empty text after the last ";"
    // A record created in the window is "Activo" (category 0).
    EXPECT_EQ(gomez.mid(1, 12), (QStringList{"30111222", "GOMEZ ANA", "DNI", "02/03/1990", "LPL", "0", "1", "MITRE 5",
                                             "", "", "", "20333333334"}));
    EXPECT_EQ(gomez.mid(13), (QStringList{"-1", "", "", "", "502/07", "", "SARMIENTO 10", "LPL", "4444-5555", "", ""}));
    EXPECT_TRUE(lineas.contains("Liq0324;20111111112;1000;0;15;0;0;"));
    EXPECT_TRUE(lineas.contains("Liq0324;20333333334;2000;40;30;0;0;"));

    // The slip of the sending: its preview, and the period marked as printed.
    modal::clearLog();
    // Button2 prints the sending's slip; afterwards the local period row has impresion set to 1.
    QTest::mouseClick(exporta->Button2, Qt::LeftButton);
    EXPECT_EQ(testdb::scalar(app->localDb(), "select \"impresion\" from \"enviado\" where \"periodo\" = '0324'"), "1");
}

}  // namespace

// Widgets need a QApplication before any test runs; the Argentine Spanish locale fixes the formats
// of dates and amounts, and the report templates are read from the build folder.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    report::setTemplateFolder(QStringLiteral(NORVALIA_BINARY_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
