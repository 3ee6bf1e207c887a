// The send window driven through its widgets, against the real union server on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/menu.h"
#include "plataforma/signals.h"
#include "app/window_registry.h"
#include "plataforma/interrupcion.h"
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "report/report.h"
#include <QTableView>
#include "server_support.h"
#include "support/caption.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "envio/exporta.h"
#include "envio/exportfile.h"

namespace {

// Seeds the local database with one company, one employee and one liquidation line for period 0324
// (mmaa), plus its "enviado" row with amount 25 and sent flag 0; the tests below expect that 25 as
// the slip's amount and read or set that flag.
const char* kLocal = R"SQL(
insert into "empresa" values ('30712345678', 'COOP TEST', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "legajos" values ('20123456789', 'PEREZ JUAN', 0, 'DNI', '12345678', '1980-01-31', 'CAB', 0, 0, 1, 1,
  'DOM 1', '555', '1899-12-30', '2020-02-01', -1, '', '', '', '502/07', '', 'DL1', 'CAB', '', '');
insert into "liquidacion" values ('0324', '20123456789', 500, 20, 0, 5, 0, 0);
insert into "enviado" values ('0324', '2024-04-01', 25, 0, null, 0, 0);
)SQL";

// Collects, in order, the text of every modal request except dialogs, so messages and questions
// compare as one list while the search dialog and the slip's preview are left out.
QStringList textos() {
    QStringList out;
    for (const modal::Request& r : modal::log())
        if (r.kind != modal::Kind::Dialog) out << r.text;
    return out;
}

// An empty memo gives an empty list, because QString::split on an empty string returns one empty
// element, which would not equal an empty expectation.
QStringList lineasMemo(const TFexporta& w) {
    const QString t = w.Memo1->toPlainText();
    return t.isEmpty() ? QStringList() : t.split('\n');
}

// The memo's lines after a successful sending of the seed's one employee, compared whole and in
// order; the trailing space in "Enviando Legajos " is part of the expected text.
const QStringList kProgreso{"Iniciando proceso ....", "CUIT de la Cooperativa chequeado.", "Enviando Legajos ",
                            "Se enviaron 1 legajos a NORVALIA", "Se enviaron 1 legajos liquidados"};

// Each test gets a fresh TestApp and local data; tests that need the union server call conServidor
// before opening the window and skip when no server is configured.
class VentanaExporta : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TestApp>();
        testdb::exec(app->localDb(), kLocal);
        // The default responder: the resend question answers with respuestaReenvio, any other
        // question gets button 0 ("Si"), and messages and dialogs return 0. Tests replace it when
        // they must drive a dialog themselves.
        modal::setResponder([this](const modal::Request& r) {
            if (r.kind == modal::Kind::Choice && r.caption == "Periodo Enviado.") return respuestaReenvio;
            if (r.kind == modal::Kind::Choice) return 0;  // "Si" to replacing the server's lines
            return 0;                                     // messages; the slip's preview closed
        });
    }
    // The window goes first, while the connection it uses still exists; then the app; the union
    // database last, once nothing holds it open.
    void TearDown() override {
        ventana.reset();
        app.reset();  // closes the union connection, so that the database can be dropped
        base.reset();
    }

    // Points base_norvalia at a union database made from the environment's server. It must run
    // before the window is built, since constructing the window already attempts the connection,
    // as the unreachable-server test shows by logging the message at construction.
    bool conServidor() {
        const auto c = servidor::desdeEntorno();
        if (!c) return false;
        base = std::make_unique<servidor::BaseUnion>(*c);
        DataModule2->base_norvalia.setDatabaseName(base->conexion());
        DataModule2->base_norvalia.setParams(c->params());
        return true;
    }

    // A shown, active window with the focus in the period box.
    TFexporta& abrir() {
        // Any previous window is replaced. Waiting for activation and then for focus in the box
        // matters because the period checks run on real focus changes out of the box.
        ventana = std::make_unique<TFexporta>();
        ventana->show();
        QApplication::setActiveWindow(ventana.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        ventana->periodo->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ventana->periodo->hasFocus(); }));
        return *ventana;
    }

    // Types into the box (through the key filter) and leaves it with Tab.
    void tipearYSalir(const QString& texto) {
        // Clearing first makes the typed text replace the old one; keyClicks goes through the key
        // filter, so non-digits are dropped, and Tab moves the focus out, which runs the period
        // checks.
        ventana->periodo->clear();
        ventana->periodo->setFocus();
        QTest::keyClicks(ventana->periodo, texto);
        QTest::keyClick(ventana->periodo, Qt::Key_Tab);
    }

    // Runs a one-value query on the local database and returns it as text, e.g. "1" for a set sent
    // flag.
    QString local(const QString& sql) const { return testdb::scalar(app->localDb(), sql); }

    std::unique_ptr<TestApp> app;
    std::unique_ptr<servidor::BaseUnion> base;
    std::unique_ptr<TFexporta> ventana;
    // Index of the button chosen for "Periodo Enviado.": 1 is "No" and 0 is "Si", matching the
    // buttons {"Si", "No"}.
    int respuestaReenvio = 1;  // "No"
};

// A free port of localhost has nothing listening, so the connection fails with a network error;
// the expected message is the cause's sentence followed by the engine's detail.
TEST_F(VentanaExporta, UnreachableServerTheWindowNeverStaysOpen) {
    DataModule2->base_norvalia.setDatabaseName(
        QStringLiteral("localhost/%1:/nada/union.fdb").arg(servidor::puertoLibre()));
    // The cause's sentence, then the engine's own text for support.
    const QString inicio = "No hay conexion con la base de Norvalia.\n" +
                           db::fraseDeCausa(db::CausaError::ServidorInaccesible) +
                           "\n\nDetalle:\nUnable to complete network request to host";

    // The menu must not open the window, must leave the MDI area empty and must report exactly one
    // message.
    TFmenu menu;
    menu.EnviarInformacion1Click();
    EXPECT_EQ(menu.findChildWindow("Fexporta"), nullptr);
    EXPECT_TRUE(menu.mdiArea()->subWindowList().isEmpty());
    ASSERT_EQ(textos().size(), 1);
    EXPECT_TRUE(textos()[0].startsWith(inicio)) << textos()[0].toStdString();
    const QString mensaje = textos()[0];

    // Clearing the log here lets the next checks see only what the constructor itself reports.
    modal::clearLog();
    // Built by hand with WA_DeleteOnClose, so the window deleting itself once shown can be
    // observed through the QPointer, which becomes null on deletion.
    auto* w = new TFexporta;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFexporta> p(w);
    EXPECT_FALSE(w->conectado());
    // Construction alone reports the same single message the menu showed.
    EXPECT_EQ(textos(), QStringList{mensaje});
    w->show();
    // After closing itself the window leaves base_norvalia closed, so no half-open connection
    // stays behind.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.isNull(); })) << "the window closes itself";
    EXPECT_FALSE(DataModule2->base_norvalia.isOpen());
}

// A server that would take the personal data in clear: the window says why it cannot work and
// does not stay open.
TEST_F(VentanaExporta, ServerWithoutEncryptionTheWindowNamesTheCause) {
    // A second server, started without wire encryption, under its own variable; the test skips
    // without it.
    const auto c = servidor::desdeEntorno("NORVALIA_TEST_SERVER_SIN_CIFRADO");
    if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER_SIN_CIFRADO no esta definido (scripts/test.sh lo inicia)";
    base = std::make_unique<servidor::BaseUnion>(*c);
    DataModule2->base_norvalia.setDatabaseName(base->conexion());
    DataModule2->base_norvalia.setParams(c->params());

    TFmenu menu;
    menu.EnviarInformacion1Click();
    // Same outcome as an unreachable server: no window, one message whose sentence is the
    // SinCifrado cause, and the connection left closed.
    EXPECT_EQ(menu.findChildWindow("Fexporta"), nullptr);
    ASSERT_EQ(textos().size(), 1);
    EXPECT_TRUE(textos()[0].startsWith("No hay conexion con la base de Norvalia.\n" +
                                       db::fraseDeCausa(db::CausaError::SinCifrado) + "\n\nDetalle:\n"))
        << textos()[0].toStdString();
    EXPECT_FALSE(DataModule2->base_norvalia.isOpen());
}

// The labels are placed for 8-point Tahoma; with a wider font they must still show whole
// ("Periodo a enviar:", "(mmaa)") and not run under the period box.
TEST_F(VentanaExporta, LabelsShowWholeBesideThePeriodBox) {
    // A width at least the size hint means the label's text is not clipped; QRect::right() is left
    // + width - 1, so right <= next left means no overlap, in the order Label1, box, Label2, all
    // inside the window.
    TFexporta& w = abrir();
    ASSERT_TRUE(w.conectado());
    for (QLabel* l : {w.Label1, w.Label2}) EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    EXPECT_LE(w.Label1->geometry().right(), w.periodo->geometry().left());
    EXPECT_LE(w.periodo->geometry().right(), w.Label2->geometry().left());
    EXPECT_LE(w.Label2->geometry().right(), w.width());
}

// Opens through the menu and checks the initial state: captions, a 4-digit box, a read-only memo
// that takes no focus, and the slip button and amount hidden until a sending succeeds.
TEST_F(VentanaExporta, MenuOpensTheWindowAndTheConnectionOutlivesIt) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    TFmenu menu;
    menu.EnviarInformacion1Click();
    auto* w = qobject_cast<TFexporta*>(menu.findChildWindow("Fexporta"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(textos().isEmpty());
    EXPECT_EQ(w->windowTitle(), "Envio de datos a NORVALIA");
    EXPECT_EQ(w->Label1->text(), "Periodo a enviar:");
    EXPECT_EQ(w->Label1->buddy(), w->periodo);
    EXPECT_EQ(w->Label2->text(), "(mmaa)");
    EXPECT_EQ(w->periodo->maxLength(), 4);
    EXPECT_TRUE(w->Memo1->isReadOnly());
    EXPECT_EQ(w->Memo1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(captionVisible(w->Button1), "Procesar");
    EXPECT_EQ(captionVisible(w->Button2), "Imprimir Boleta");
    EXPECT_TRUE(w->Button2->isHidden());
    EXPECT_TRUE(w->impb->isHidden());
    EXPECT_TRUE(DataModule2->base_norvalia.isOpen());

    // A second menu click must reuse the open window rather than add a subwindow.
    menu.EnviarInformacion1Click();
    EXPECT_EQ(menu.mdiArea()->subWindowList().size(), 1) << "one window of its kind";
    QPointer<TFexporta> p(w);
    // Closing the subwindows deletes the window, yet base_norvalia stays open: the connection is
    // not owned by the window.
    menu.mdiArea()->closeAllSubWindows();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }));
    EXPECT_TRUE(DataModule2->base_norvalia.isOpen());
}

TEST_F(VentanaExporta, KeyFilterAndPeriodChecks) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    TFexporta& w = abrir();

    // Moving to another window is not leaving the box: no check runs.
    {
        // Activating another top-level window takes the focus from the box for a reason other than
        // leaving it, and must raise no message; the QLineEdit is destroyed at the end of the
        // block.
        QLineEdit otra;
        otra.show();
        QApplication::setActiveWindow(&otra);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&otra));
        EXPECT_TRUE(modal::log().empty());
    }
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.periodo->hasFocus(); }));

    // The filter keeps only digits: "a0-3 x2.4" leaves "0324", and Backspace still edits.
    QTest::keyClicks(w.periodo, "a0-3 x2.4");
    EXPECT_EQ(w.periodo->text(), "0324") << "only digits pass";
    QTest::keyClick(w.periodo, Qt::Key_Backspace);
    EXPECT_EQ(w.periodo->text(), "032");

    struct Caso {
        QString tipeado, mensaje, queda;
    };
    // Two-digit year after the current one: in 2024 it is 25, giving "0125", a period in the
    // future.
    const int proximo = QDate::currentDate().year() % 100 + 1;
    // Each case holds what is typed, the single message expected on leaving, and the text left in
    // the box; "112" is shown rewritten as "0112" before its check, while "324" stays as typed and
    // is rejected.
    const Caso casos[] = {
        {"", "No puede dejar el periodo vacio", ""},
        {"1324", "El periodo ingresado no es correcto", "1324"},
        {"324", "El periodo ingresado no es correcto", "324"},
        {QStringLiteral("01%1").arg(proximo, 2, 10, QLatin1Char('0')),
         QString::fromUtf8("El año no puede ser mayor al año actual"),
         QStringLiteral("01%1").arg(proximo, 2, 10, QLatin1Char('0'))},
        {"0124", "El periodo no esta liquidado", "0124"},
        {"112", "El periodo no esta liquidado", "0112"},
    };
    // Every failing check must show one message and return the focus to the box.
    for (const Caso& c : casos) {
        modal::clearLog();
        tipearYSalir(c.tipeado);
        EXPECT_EQ(textos(), QStringList{c.mensaje}) << c.tipeado.toStdString();
        EXPECT_EQ(w.periodo->text(), c.queda);
        EXPECT_TRUE(w.periodo->hasFocus()) << "the focus goes back into the box";
    }

    // A liquidated period not yet sent passes with no message, the focus moves to "Procesar", and
    // nothing is sent: the timer is idle, the memo empty and the server's "registro" table empty.
    modal::clearLog();
    tipearYSalir("0324");
    EXPECT_TRUE(textos().isEmpty()) << "a settled, unsent period passes silently";
    EXPECT_TRUE(w.Button1->hasFocus());
    EXPECT_FALSE(w.texporta.active());
    EXPECT_TRUE(lineasMemo(w).isEmpty()) << "leaving the box sends nothing";
    EXPECT_EQ(base->count("registro"), 0);
}

// Adds an unsent 0224 and a sent 0124, so the search shows both filtering and order: 0124 is left
// out and 0224 comes before the seed's 0324.
TEST_F(VentanaExporta, DoubleClickChoosesAnUnsentPeriod) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    testdb::exec(app->localDb(),
                 "insert into \"enviado\" values ('0224', '2024-03-01', 10, 0, null, 0, 0);"
                 "insert into \"enviado\" values ('0124', '2024-02-01', 10, 1, '2024-02-02', 0, 0)");
    TFexporta& w = abrir();
    QStringList vistos;
    // Drives the search dialog in place of a user: records its title and every period in its rows,
    // selects row 1 and presses "Seleccionar", then returns the dialog's own result.
    modal::setResponder([&](const modal::Request& r) {
        auto* b = qobject_cast<TFbuscador*>(r.dialog);
        if (!b) return 0;
        vistos << b->windowTitle();
        for (int fila = 0; fila < b->cbusq->rowCount(); ++fila) vistos << b->cbusq->field(fila, "periodo").asString();
        b->DBGrid1->setCurrentIndex(b->cbusq->index(1, 0));  // the second row: 0324
        b->Button1Click();                                   // Seleccionar
        return b->result();
    });
    QTest::mouseDClick(w.periodo, Qt::LeftButton);
    EXPECT_EQ(vistos, (QStringList{"Buscando Periodos no enviados", "0224", "0324"})) << "unsent, oldest first";
    EXPECT_EQ(w.periodo->text(), "0324");
    // Filling the box from the search runs none of the checks of leaving it.
    EXPECT_TRUE(textos().isEmpty()) << "choosing is not leaving the box";

    // Leaving the dialog without choosing keeps the text.
    modal::setResponder([](const modal::Request&) { return 0; });
    // The responder above returns 0 without selecting a row, so the dialog ends with no choice and
    // the box must keep "0224".
    w.periodo->setText("0224");
    QTest::mouseDClick(w.periodo, Qt::LeftButton);
    EXPECT_EQ(w.periodo->text(), "0224");
}

// F2 and Alt+Down open the same search as the double click and the chosen row fills the box
// the same way, without the checks of leaving it; other keys (a plain Down) open nothing.
TEST_F(VentanaExporta, SearchKeysChooseThePeriodLikeTheDoubleClick) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    // One extra unsent period so the search lists 0224 and 0324, making row 1 the seed's 0324.
    testdb::exec(app->localDb(), "insert into \"enviado\" values ('0224', '2024-03-01', 10, 0, null, 0, 0)");
    TFexporta& w = abrir();
    // The box describes its search keys to assistive tools.
    EXPECT_EQ(w.periodo->accessibleDescription(), "Doble clic, F2 o Alt+Abajo: buscar");
    QStringList vistos;
    modal::setResponder([&](const modal::Request& r) {
        auto* b = qobject_cast<TFbuscador*>(r.dialog);
        if (!b) return 0;
        vistos << b->windowTitle();
        b->DBGrid1->setCurrentIndex(b->cbusq->index(1, 0));  // the second row: 0324
        b->Button1Click();                                   // Seleccionar
        return b->result();
    });
    // Each key with its modifiers and whether it must open the search; Alt+Up, a plain Down and F3
    // are near misses that must not.
    const struct {
        const char* nombre;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        bool abre;
    } casos[] = {
        {"F2", Qt::Key_F2, Qt::NoModifier, true},      {"Alt+Down", Qt::Key_Down, Qt::AltModifier, true},
        {"Down", Qt::Key_Down, Qt::NoModifier, false}, {"Alt+Up", Qt::Key_Up, Qt::AltModifier, false},
        {"F3", Qt::Key_F3, Qt::NoModifier, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        vistos.clear();
        modal::clearLog();
        // Each case starts from "0224" with the focus in the box, so a change to "0324" can only
        // come from the dialog.
        w.periodo->setText("0224");
        w.periodo->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.periodo->hasFocus(); }));
        QTest::keyClick(w.periodo, c.tecla, c.mods);
        // Keys that do not open the search must leave no request in the log and the text
        // unchanged.
        if (!c.abre) {
            EXPECT_TRUE(vistos.isEmpty());
            EXPECT_TRUE(modal::log().empty());
            EXPECT_EQ(w.periodo->text(), "0224");
            continue;
        }
        EXPECT_EQ(vistos, QStringList{"Buscando Periodos no enviados"});
        const QString porTeclado = w.periodo->text();
        EXPECT_EQ(porTeclado, "0324");
        EXPECT_TRUE(textos().isEmpty()) << "choosing is not leaving the box";

        // The double click from the same start must open the search once more, two titles
        // recorded, and fill the same period the key did.
        w.periodo->setText("0224");
        QTest::mouseDClick(w.periodo, Qt::LeftButton);
        EXPECT_EQ(vistos.size(), 2);
        EXPECT_EQ(w.periodo->text(), porTeclado);
    }
}

TEST_F(VentanaExporta, ProcesarSendsAndImprimirBoletaPrintsTheSlip) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    TFexporta& w = abrir();

    // A click on "Procesar" with a wrong period: the check fails, nothing is sent.
    QTest::keyClicks(w.periodo, "1324");
    // The click takes the focus from the box, so the wrong period's check fails before anything
    // reaches the memo.
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(textos(), QStringList{"El periodo ingresado no es correcto"});
    EXPECT_TRUE(lineasMemo(w).isEmpty());

    modal::clearLog();
    w.periodo->clear();
    QTest::keyClicks(w.periodo, "0324");
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    // On success: one message, the full progress log, the slip button shown, the amount 25 from
    // the seed's "enviado" row formatted "25,00" by the locale set in main, both timers stopped,
    // one row in each server table and the local sent flag set.
    EXPECT_EQ(textos(), QStringList{"Datos enviados a NORVALIA con exito."});
    EXPECT_EQ(lineasMemo(w), kProgreso);
    EXPECT_TRUE(w.Button2->isVisible());
    EXPECT_EQ(w.importeBoleta(), db::Money::fromInt(25));
    EXPECT_EQ(w.impb->text(), "25,00");
    EXPECT_FALSE(w.texporta.active());
    EXPECT_FALSE(w.Tnorvalia.active());
    EXPECT_EQ(base->count("registro"), 1);
    EXPECT_EQ(base->count("liqcoop"), 1);
    EXPECT_EQ(local("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "1");
    // The file's name is the company's CUIT, "p" and the period, 30712345678 + p + 0324 + ".nrv",
    // in the app's directory.
    const QString archivo = QDir(app->dir()).filePath("30712345678p0324.nrv");
    EXPECT_TRUE(QFile::exists(archivo)) << "beside the program";

    modal::clearLog();
    // Printing goes through a single dialog request, the preview, and marks the period as printed
    // in the local "impresion" column.
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    ASSERT_EQ(modal::log().size(), 1u);
    EXPECT_EQ(modal::log()[0].kind, modal::Kind::Dialog) << "the slip's preview";
    EXPECT_EQ(local("select \"impresion\" from \"enviado\" where \"periodo\" = '0324'"), "1");
}

TEST_F(VentanaExporta, SentPeriodAsksAndSiSendsAtOnce) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    // Marks 0324 as already sent, so leaving the box asks whether to resend it.
    testdb::exec(app->localDb(), "update \"enviado\" set \"enviado\" = 1 where \"periodo\" = '0324'");
    TFexporta& w = abrir();

    respuestaReenvio = 1;  // "No"
    // With "No" the question comes once, with "No" as default button; the focus stays in the box
    // and nothing is sent.
    tipearYSalir("0324");
    ASSERT_EQ(modal::log().size(), 1u);
    const modal::Request& q = modal::log()[0];
    EXPECT_EQ(q.kind, modal::Kind::Choice);
    EXPECT_EQ(q.caption, "Periodo Enviado.");
    EXPECT_EQ(q.text, "El periodo ya esta liquidado y enviado.Reenvia el periodo?");
    EXPECT_EQ(q.buttons, (QStringList{"Si", "No"}));
    EXPECT_EQ(q.defaultButton, 1);
    EXPECT_TRUE(w.periodo->hasFocus());
    EXPECT_EQ(base->count("registro"), 0);
    EXPECT_FALSE(w.texporta.active());

    // "Si" when the box is left by a click on "Procesar": one sending, not two.
    modal::clearLog();
    // Now "Si". The click both leaves the box, which asks and sends on "Si", and presses the
    // button; the log holds the question and one success message and the server one "registro"
    // row, so the two paths together send once.
    respuestaReenvio = 0;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(textos(), (QStringList{"El periodo ya esta liquidado y enviado.Reenvia el periodo?",
                                     "Datos enviados a NORVALIA con exito."}));
    EXPECT_EQ(lineasMemo(w), kProgreso);
    EXPECT_EQ(base->count("registro"), 1);
    EXPECT_FALSE(w.texporta.active());
    EXPECT_FALSE(w.Tnorvalia.active());

    // "Si" leaves the box: the focus went on to "Procesar", so the slip of the resent period
    // is printed without being asked again.
    EXPECT_TRUE(w.Button1->hasFocus());
    // The focus already sits on "Procesar", so printing runs with no leave check and no question.
    modal::clearLog();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    ASSERT_EQ(modal::log().size(), 1u);
    EXPECT_EQ(modal::log()[0].kind, modal::Kind::Dialog) << "the slip's preview, no question";
    EXPECT_EQ(base->count("registro"), 1);

    // A later click on "Procesar" is a sending of its own; the server's lines are there now.
    modal::clearLog();
    // Every question now answers 1 ("No"). With the focus already on "Procesar" no leave check
    // runs; the server holding lines for 0324 makes the sending ask to overwrite, and "No" stops
    // after the first memo line, appended to the earlier log.
    modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 1 : 0; });
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ASSERT_EQ(modal::log().size(), 1u);
    const modal::Request& sobrescribe = modal::log()[0];
    EXPECT_EQ(sobrescribe.kind, modal::Kind::Choice);
    EXPECT_EQ(sobrescribe.caption, "Liquidacion");
    EXPECT_EQ(sobrescribe.text, "Ya existe una liquidacion de ese periodo ingresada.Sobreescribe la anterior?");
    EXPECT_EQ(sobrescribe.buttons, (QStringList{"Si", "No"}));
    EXPECT_EQ(sobrescribe.defaultButton, 1);
    EXPECT_EQ(lineasMemo(w), kProgreso + QStringList{"Iniciando proceso ...."}) << "\"No\" ends it there";
    EXPECT_EQ(base->count("registro"), 1);
}

// "Procesar" is pressed from the period box with Alt+P exactly as with a click: the period's
// checks run first on leaving the box, a failed one stops there, and "Si" to resending a
// sent period sends it once; the buttons name their keys.
TEST_F(VentanaExporta, ProcesarKeysActAsAClickFromThePeriodBox) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    TFexporta& w = abrir();
    EXPECT_EQ(w.Button1->accessibleDescription(), "Alt+P");
    EXPECT_EQ(w.Button2->accessibleDescription(), "Alt+I");
    EXPECT_EQ(w.Button3->accessibleDescription(), "Alt+C");
    // Alt+P sent to the box must act as a click on "Procesar".
    const QKeySequence altP(Qt::ALT | Qt::Key_P);

    // A wrong period: the check on leaving fails, the focus stays in the box and no sending
    // starts.
    QTest::keyClicks(w.periodo, "1324");
    QTest::keySequence(w.periodo, altP);
    EXPECT_EQ(textos(), QStringList{"El periodo ingresado no es correcto"});
    EXPECT_TRUE(w.periodo->hasFocus());
    EXPECT_TRUE(lineasMemo(w).isEmpty());

    // Then a sent period with "Si": one question, one sending, and the focus on "Procesar".
    testdb::exec(app->localDb(), "update \"enviado\" set \"enviado\" = 1 where \"periodo\" = '0324'");
    modal::clearLog();
    respuestaReenvio = 0;  // "Si"
    w.periodo->clear();
    QTest::keyClicks(w.periodo, "0324");
    QTest::keySequence(w.periodo, altP);
    EXPECT_EQ(textos(), (QStringList{"El periodo ya esta liquidado y enviado.Reenvia el periodo?",
                                     "Datos enviados a NORVALIA con exito."}));
    EXPECT_EQ(lineasMemo(w), kProgreso);
    EXPECT_EQ(base->count("registro"), 1);
    EXPECT_TRUE(w.Button1->hasFocus());

    // The slip's button, shown after the sending, answers its own keys.
    modal::clearLog();
    QTest::keySequence(w.Button1, QKeySequence(Qt::ALT | Qt::Key_I));
    ASSERT_EQ(modal::log().size(), 1u);
    EXPECT_EQ(modal::log()[0].kind, modal::Kind::Dialog) << "the slip's preview";
}

TEST_F(VentanaExporta, FailedSendingIsNotCommittedWhenTheWindowCloses) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    // A document number that is not numeric makes the sending fail on this employee.
    testdb::exec(app->localDb(), "update \"legajos\" set \"nro_dni\" = 'X1' where \"cuil\" = '20123456789'");
    TFexporta& w = abrir();
    w.periodo->setText("0324");
    // Called directly, so no focus change and no period checks; only the sending's own failure is
    // reported, naming the value and the employee.
    w.Button1Click();
    ASSERT_EQ(textos().size(), 1);
    EXPECT_TRUE(textos()[0].startsWith("El numero de documento \"X1\" del legajo de PEREZ JUAN"));
    EXPECT_TRUE(w.Button2->isHidden());
    EXPECT_EQ(w.importeBoleta(), db::Money());
    // Freeing the window ends its transactions without keeping anything: the server has no company
    // or employee rows and the local sent flag stays 0.
    ventana.reset();  // the window is freed: its transactions end
    EXPECT_EQ(base->count("empresa"), 0);
    EXPECT_EQ(base->count("legajos"), 0);
    EXPECT_EQ(local("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "0");
}

// The bar moves as the requests go; "Cancelar", or closing the window, while the sending runs
// stops it between two requests with nothing kept and the window still there.
TEST_F(VentanaExporta, ProgressMovesAndCancelarStopsTheSending) {
    // The bar and "Cancelar" stay hidden until a sending runs.
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    TFexporta& w = abrir();
    EXPECT_TRUE(w.ProgressBar1->isHidden());
    EXPECT_TRUE(w.Button3->isHidden());
    QList<int> valores;
    // Records every value the bar takes; a one-employee sending moves it once, straight to its
    // maximum 2.
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { valores << v; });
    w.periodo->setText("0324");
    w.Button1Click();
    EXPECT_EQ(textos(), QStringList{"Datos enviados a NORVALIA con exito."});
    EXPECT_EQ(valores, (QList<int>{2})) << "one request carries the employee and the line";
    EXPECT_EQ(w.ProgressBar1->maximum(), 2);
    EXPECT_TRUE(w.ProgressBar1->isVisible());
    EXPECT_TRUE(w.Button3->isHidden());
    // The file of this finished sending is read so the cancelled sendings can be checked not to
    // change it.
    const QString archivo = QDir(app->dir()).filePath("30712345678p0324.nrv");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray antes = f.readAll();
    f.close();

    struct Caso {
        const char* como;
        std::function<void()> detener;
    };
    // Two ways to stop a running sending, each tried on the same window.
    const Caso casos[] = {
        {"Cancelar", [&] { QTest::mouseClick(w.Button3, Qt::LeftButton); }},
        {"closing the window", [&] { w.close(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        modal::clearLog();
        // Resets the sent flag and renames the employee, so a completed resend would show on the
        // server; since the server already has 0324's lines the sending asks to overwrite, and the
        // fixture's responder answers "Si".
        testdb::exec(app->localDb(),
                     "update \"enviado\" set \"enviado\" = 0; update \"legajos\" set \"nombre\" = 'OTRO'");
        bool enCurso = false;
        // Runs at the first moment the sending gives the window its events back.
        QTimer::singleShot(0, &w, [&] {
            // Samples the window while the sending runs, busy with "Cancelar" shown and the slip
            // button disabled, then stops it.
            enCurso = w.enviando() && w.Button3->isVisible() && !w.Button2->isEnabled();
            c.detener();
        });
        // Returns only after the stop has been handled.
        w.Button1Click();
        EXPECT_TRUE(enCurso);
        // The overwrite question, then the cancellation message; no success message.
        EXPECT_EQ(textos(),
                  (QStringList{"Ya existe una liquidacion de ese periodo ingresada.Sobreescribe la anterior?",
                               "Envio cancelado.\nNo se envio ningun dato a NORVALIA y no se guardo nada del envio."}));
        // Even when stopped by close(), the window stays shown.
        EXPECT_TRUE(w.isVisible());
        // The log and the bar do not end as if the employees had gone.
        const QStringList log = w.Memo1->toPlainText().split('\n');
        EXPECT_EQ(log.last(), QString::fromUtf8("Envío cancelado: no quedó nada enviado ni guardado."));
        EXPECT_EQ(w.ProgressBar1->value(), 0);
        EXPECT_EQ(w.ProgressBar1->text(), QString::fromUtf8("Envío cancelado"));
        EXPECT_FALSE(w.texporta.active());
        EXPECT_FALSE(w.Tnorvalia.active());
        EXPECT_TRUE(w.Button3->isHidden());
        // The server holds only the first sending's data, with no employee named OTRO and one line
        // in each table; the local flag is 0 and the file is byte for byte as before.
        EXPECT_EQ(base->count("legajos", "\"nombre\" = 'OTRO'"), 0);
        EXPECT_EQ(base->count("liqcoop"), 1);
        EXPECT_EQ(base->count("registro"), 1);
        EXPECT_EQ(local("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "0");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), antes);
        f.close();
    }
}

// SIGTERM while the server holds a request of the sending unanswered: the request is broken
// off at once, instead of after the request time, the sending is rolled back on both sides
// and the program ends.
TEST_F(VentanaExporta, SignalDuringAStalledSendingRollsItBackAndEnds) {
    if (!conServidor()) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido";
    // Called at the start and again at the end of the test, around the signal.
    interrupcion::olvidar();
    // A relay between client and server on its own port; connecting through it lets the test count
    // the bytes the client sends and hold back the server's answers.
    servidor::Relevo relevo(servidor::puertoDelServidor(base->datos()));
    DataModule2->base_norvalia.setDatabaseName(base->conexionPorPuerto(relevo.puerto()));
    // A 60 s request time, so an end well within it shows the signal broke the request off, not
    // the timeout.
    Settings::current().unionRequestTimeout = 60;
    // On the heap and freed when it closes, since the signal is meant to end the program and
    // delete the menu; the QPointer tells the handler and the final check whether it still exists.
    QPointer<TFmenu> menu = new TFmenu;
    windows::liberarAlCerrar(menu);
    senales::instalar([&menu] {
        if (menu) menu->salirPorSenal();
    });
    menu->EnviarInformacion1Click();
    QPointer<TFexporta> w = qobject_cast<TFexporta*>(menu->findChildWindow("Fexporta"));
    ASSERT_TRUE(w && w->conectado());
    w->periodo->setText("0324");

    // The server's answers are lost from now on; once the sending has written anything to the
    // server, the signal comes from another thread, as from outside. Bytes, not requests: the
    // client may send a packet that expects no answer (a deferred free) before its next
    // request, which would leave the relay's count of requests where it was.
    const qsizetype antes = relevo.enviadoPorClientes().size();
    // From here the server's answers are held back; antes is the byte count taken just before.
    relevo.perderRespuestas(false);
    std::atomic<bool> terminado{false};
    std::atomic<bool> senalEnviada{false};
    // Spins until the client has written past antes, then raises SIGTERM in this process;
    // terminado lets it return without signalling if the sending finishes first.
    std::thread senal([&relevo, antes, &terminado, &senalEnviada] {
        while (relevo.enviadoPorClientes().size() == antes && !terminado) std::this_thread::yield();
        if (terminado) return;
        senalEnviada = true;
        ::kill(::getpid(), SIGTERM);
    });
    QElapsedTimer reloj;
    reloj.start();
    // Blocks until the sending ends; the elapsed time is printed, not checked.
    w->Button1Click();
    const qint64 ms = reloj.elapsed();
    terminado = true;
    senal.join();
    // Without a byte seen by the thread, the signal never came during a stalled request and the
    // rest proves nothing.
    ASSERT_TRUE(senalEnviada) << "the sending ended before it wrote anything to the server";
    std::cout << "[ measure  ] sending broken off " << ms << " ms after it started (request time 60 s)" << std::endl;

    // A single cancellation message and no timeout error.
    EXPECT_EQ(textos(),
              QStringList{"Envio cancelado.\nNo se envio ningun dato a NORVALIA y no se guardo nada del envio."})
        << "stopped by the signal, not by the request time";
    // Up to 10 s for the menu to be deleted as the program ends; then the local connection is
    // closed, both server tables empty, the local flag 0 and no .nrv or .tmp file left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 10000)) << "the program ends";
    EXPECT_FALSE(DataModule1->ibd1.isOpen());
    EXPECT_EQ(base->count("empresa"), 0);
    EXPECT_EQ(base->count("registro"), 0);
    EXPECT_EQ(local("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "0");
    EXPECT_TRUE(QDir(app->dir()).entryList({"*.nrv", "*.tmp"}, QDir::Files).isEmpty());
    interrupcion::olvidar();
}

}  // namespace

// QApplication is built before GoogleTest parses the arguments, removing the ones Qt recognizes;
// the Argentine Spanish locale gives the "25,00" format, and report templates come from the build
// directory.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    report::setTemplateFolder(QStringLiteral(NORVALIA_BINARY_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
