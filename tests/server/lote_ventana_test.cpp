// The "Enviar seleccionadas" window as the clerk uses it: the questions once, the run on its own
// thread while the window keeps answering, each company's outcome in its row, and a run that was
// cut off offered again with its period and the companies it still owes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/settings.h"
#include "modal/modal.h"
#include "oficina/lote_registro.h"
#include "oficina/lote_ventana.h"
#include "server/periodo_generado.h"
#include "server/server_support.h"
#include "support/testdb.h"

namespace {

using oficina::lote::Paso;

// Builds an 11-digit CUIT from "3072" and i padded to seven digits with zeros, e.g. i = 1 gives
// "30720000001".
QString cuitDe(int i) { return QStringLiteral("3072%1").arg(i, 7, 10, QLatin1Char('0')); }

// Each test gets its own temporary folder holding the settings file and export folder, made the
// current settings. A union database is created only when the environment names a server;
// otherwise `base` stays null.
class VentanaLote : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::initEmbedded();
        ASSERT_TRUE(tmp.isValid());
        Settings s = Settings::defaults(tmp.path());
        s.settingsFile = tmp.filePath("norvalia.ini");
        s.exportFolder = tmp.filePath("exporta");
        QDir().mkpath(s.exportFolder);
        // Without a server, the first test stops at SALTAR_SIN_SERVIDOR before touching `base`.
        // The second test never uses it.
        if (const auto c = servidor::desdeEntorno()) {
            base = std::make_unique<servidor::BaseUnion>(*c);
            s.unionDatabase = base->conexion();
            s.unionUser = c->usuario;
            s.unionPassword = c->clave;
        }
        // The second test finds its run record through Settings::current().settingsFile, so these
        // settings must be current before it runs.
        Settings::setCurrent(s);
        // The log is cleared so the counts below see only the questions this test causes. The
        // responder answers 0 to every request without showing a dialog.
        modal::clearLog();
        modal::setResponder([](const modal::Request&) { return 0; });  // "Si" to every question
    }
    // Removes the canned answer so it does not leak into later tests.
    void TearDown() override { modal::clearResponder(); }

    // Company i gets a local database under e<i> with 4 rows starting at i*4. Company 1 therefore
    // holds rows 4 to 7.
    void crearEmpresas(int n) {
        for (int i = 0; i < n; ++i) {
            const QString dir = tmp.filePath(QStringLiteral("e%1").arg(i));
            QDir().mkpath(dir);
            const QString ruta = testdb::createLocalDatabase(dir, false);
            db::Database local;
            local.setDatabaseName(ruta);
            local.setParams({"user_name=sysdba"});
            local.open();
            generado::cargarLocal(local, cuitDe(i), 4, i * 4);
            local.close();
            lista.push_back({ruta, cuitDe(i), QStringLiteral("Empresa %1").arg(i), {}, {}});
        }
    }

    QTemporaryDir tmp;
    std::unique_ptr<servidor::BaseUnion> base;
    std::vector<empresas::Empresa> lista;
};

// Company 1's first member is row 4, so dni(4) filed under another company code (90) with company
// 1's CUIT and afiliado 0 makes the server refuse it.
TEST_F(VentanaLote, SendsTheTickedCompaniesAndShowsEachOutcome) {
    SALTAR_SIN_SERVIDOR();
    crearEmpresas(3);
    // The server's records refuse company 1's first member (row 4, a member).
    base->exec(QStringLiteral("insert into \"empresa\" values (90, 'COOP', '', '', '', '', '%1', '', 1, '1899-12-30');"
                              "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") "
                              "values (%2, 90, 'X', 0)")
                   .arg(cuitDe(1))
                   .arg(generado::dni(4)));
    // Only companies 0 and 1 are ticked. Company 2 is listed but must stay untouched.
    TFenvioSeleccionadas w(nullptr, lista, {cuitDe(0), cuitDe(1)});
    w.show();
    auto* tabla = w.findChild<QTableWidget*>("empresas");
    ASSERT_NE(tabla, nullptr);
    EXPECT_EQ(tabla->item(2, 0)->checkState(), Qt::Unchecked);
    auto* periodo = w.findChild<QLineEdit*>("periodo");
    periodo->setText("0324");

    // The spy is attached before enviar so the terminado signal cannot be missed.
    QSignalSpy fin(&w, &TFenvioSeleccionadas::terminado);
    w.enviar();
    // The questions were asked before the run, once each; nothing else asks during it.
    std::vector<QString> preguntas;
    for (const modal::Request& r : modal::log()) preguntas.push_back(r.text);
    // All three questions are asked inside enviar, before the run starts.
    EXPECT_EQ(preguntas.size(), 3U);
    // enviar has already returned while the run is still going, so the run happens off this
    // thread.
    EXPECT_TRUE(w.enviando());
    // wait spins the event loop, letting the window take the run's updates, for up to 120 s.
    ASSERT_TRUE(fin.wait(120000));
    EXPECT_FALSE(w.enviando());
    // Still three: nothing asked anything while the run was going.
    EXPECT_EQ(modal::log().size(), 3U);

    EXPECT_EQ(tabla->item(0, 3)->text(), "enviado");
    // The cell shows "rechazado: " followed by the cause. The DNI line is checked in the tooltip.
    EXPECT_TRUE(tabla->item(1, 3)->text().startsWith(
        "rechazado: La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora."))
        << tabla->item(1, 3)->text().toStdString();
    EXPECT_TRUE(tabla->item(1, 3)->toolTip().contains(QStringLiteral("DNI : %1").arg(generado::dni(4))));
    EXPECT_EQ(tabla->item(2, 3)->text(), QString());
    auto* barra0 = qobject_cast<QProgressBar*>(tabla->cellWidget(0, 2));
    EXPECT_EQ(barra0->value(), barra0->maximum());
    // Each row's bar counts employees plus lines: 4 + 4 = 8.
    EXPECT_EQ(barra0->maximum(), 8);  // 4 employees and 4 lines
    auto* general = w.findChild<QProgressBar*>("avanceGeneral");
    // The overall bar counts ticked companies finished, and the refused one counts too: 2 of 2.
    EXPECT_EQ(general->value(), 2);
    EXPECT_EQ(general->maximum(), 2);
    EXPECT_EQ(w.findChild<QLabel*>("resumen")->text(), "Enviadas: 1. Rechazadas: 1. Sin confirmar: 0. Sin enviar: 0.");

    w.findChild<QPushButton*>("Salir")->click();
    EXPECT_FALSE(w.isVisible());

    // Only company 0 left a log row on the server.
    EXPECT_EQ(base->count("registro"), 1);
    EXPECT_EQ(base->count("registro", QStringLiteral("\"cuit\" = '%1'").arg(cuitDe(0))), 1);
    EXPECT_EQ(testdb::scalar(lista[0].base, "select \"enviado\" from \"enviado\""), "1");
    for (int i : {1, 2}) EXPECT_EQ(testdb::scalar(lista[size_t(i)].base, "select \"enviado\" from \"enviado\""), "0");
}

TEST_F(VentanaLote, ARunCutOffComesBackWithItsPeriodAndTheCompaniesItOwes) {
    // These database paths are never created; this test only opens the window from a saved record.
    for (int i = 0; i < 3; ++i) lista.push_back({tmp.filePath(QString::number(i)), cuitDe(i), "E", {}, {}});
    oficina::lote::RegistroLote r;
    r.periodo = "0224";
    r.inicio = QDateTime::currentDateTime();
    // Company 0 is recorded as sent, company 1 as caught while Enviando, and company 2 is absent
    // from the record.
    r.empresas = {{cuitDe(0), "E", Paso::Enviada, 1, {}}, {cuitDe(1), "E", Paso::Enviando, 1, {}}};
    oficina::lote::guardar(oficina::lote::archivoDe(Settings::current().settingsFile), r);

    // With no ticks passed, the window takes its period and ticks from the record. Only company 1
    // is still owed, hence "faltan: 1".
    TFenvioSeleccionadas w(nullptr, lista);
    auto* tabla = w.findChild<QTableWidget*>("empresas");
    EXPECT_EQ(w.findChild<QLineEdit*>("periodo")->text(), "0224");
    EXPECT_EQ(tabla->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(tabla->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(tabla->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.findChild<QLabel*>("resumen")->text(),
              "El envio de las seleccionadas del periodo 02/2024 quedo interrumpido; empresas que faltan: 1. "
              "\"Enviar\" continua con ellas.");

    // Once the run reached its end, the window opens with every company ticked.
    r.terminado = true;
    // Overwrites the same record file, now marked as finished.
    oficina::lote::guardar(oficina::lote::archivoDe(Settings::current().settingsFile), r);
    TFenvioSeleccionadas otra(nullptr, lista);
    auto* t2 = otra.findChild<QTableWidget*>("empresas");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t2->item(i, 0)->checkState(), Qt::Checked) << i;
    EXPECT_EQ(otra.findChild<QLabel*>("resumen")->text(), QString());
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication rather than QCoreApplication, because the tests build widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
