// The settlement worksheet at 5,000 active employees: loading, every salary typed into its
// cell and left with the Down key (the road a user takes, through the grid's editor and the
// exit rule), the salaries imported from a file (preview and apply), the save of the period
// among stored periods, a second save that replaces it, the same save row by row as the
// program did before for comparison, and the recall.
// Prints the figures; it asserts nothing about time.
//
//   settlement_bench [employees=5000] [stored periods=120] [--sin-indice] [--sin-tipeo] [--tipeos=K]
//
// --sin-indice drops the index on the period first (recall and replace as without it);
// --sin-tipeo skips the typed edits (the import fills the salaries); --tipeos=K types only the
// salaries of the first K lines (the cost of one edit on a large worksheet, in less time).
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "reglas/cuil.h"
#include "core/modulo_database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"
#include "settlement/vcheque.h"
#include "support/testapp.h"
#include "support/testdb.h"

namespace {

double ms(qint64 ns) { return double(ns) / 1e6; }

void seedEmployees(int count) {
    db::Transaction tr(DataModule1->ibd1);
    db::Statement st(DataModule1->ibd1, tr);
    st.setSql("insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values (:c,:n,:a,-1)");
    for (int i = 0; i < count; ++i) {
        st.setString("c", QString("20%1").arg(i, 9, 10, QChar('0')));
        st.setString("n", QString("EMPLEADO %1").arg(i));
        st.setInteger("a", i % 2);
        st.execute();
    }
    tr.commit();
}

// Periods 0100..1209 (as many as asked) of `count` lines each, written inside the engine.
void seedStoredPeriods(int periods, int count) {
    db::Transaction tr(DataModule1->ibd1);
    db::Statement st(DataModule1->ibd1, tr);
    // Quoted variables: a ":name" would be taken for a parameter of the statement.
    st.setSql(
        QString(
            "execute block as declare \"p\" integer = 0; declare \"i\" integer; declare \"per\" varchar(4); begin "
            "while (\"p\" < %1) do begin \"per\" = lpad(mod(\"p\", 12) + 1, 2, '0') || lpad(\"p\" / 12, 2, '0'); \"i\" "
            "= 0; "
            "insert into \"enviado\" values (:\"per\", current_date, 1, 1, current_date, 1, 0); "
            "while (\"i\" < %2) do begin insert into \"liquidacion\" values (:\"per\", '20' || lpad(:\"i\", 9, '0'), "
            "100000 + :\"i\", 2000, 1500, 0, 0, 1); \"i\" = \"i\" + 1; end \"p\" = \"p\" + 1; end end")
            .arg(periods)
            .arg(count));
    st.execute();
    tr.commit();
}

// The save as the program wrote it before batching: one statement per line, for comparison.
qint64 saveRowByRow(TFliquidacion* w, const QString& p) {
    QElapsedTimer t;
    t.start();
    db::Transaction tr(DataModule1->ibd1);
    db::Statement st(DataModule1->ibd1, tr);
    st.setSql("delete from \"liquidacion\" where \"periodo\" = :p");
    st.setString("p", p);
    st.execute();
    const int n = w->Rxliq->recordCount();
    st.setSql("insert into \"liquidacion\" values(:p,:c,:s,:cs,:csol,:serv,:aj,:env)");
    st.prepare();
    using namespace settlement;
    for (int r = 0; r < n; ++r) {
        st.setString("p", p);
        st.setString("c", cuil::toKey(w->Rxliq->asString(r, rxliq::cuil)));
        st.setMoney("s", w->Rxliq->asCurrency(r, rxliq::sueldo).roundHalfEven());
        st.setMoney("cs", w->Rxliq->asCurrency(r, rxliq::cta_sind).roundHalfEven());
        st.setMoney("csol", w->Rxliq->asCurrency(r, rxliq::cont_sol).roundHalfEven());
        st.setMoney("serv", w->Rxliq->asCurrency(r, rxliq::servicios).roundHalfEven());
        st.setMoney("aj", w->Rxliq->asCurrency(r, rxliq::ajustes).roundHalfEven());
        st.setInteger("env", 0);
        st.execute();
    }
    st.setSql("update \"legajos\" set \"afiliado\" = :a where \"cuil\" = :c and \"afiliado\" is distinct from :a");
    st.prepare();
    for (int r = 0; r < n; ++r) {
        st.setInteger("a", w->Rxliq->asCurrency(r, rxliq::cta_sind).isZero() ? 0 : 1);
        st.setString("c", cuil::toKey(w->Rxliq->asString(r, rxliq::cuil)));
        st.execute();
    }
    tr.commit();
    return t.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QLocale::setDefault(QLocale::c());
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool sinIndice = args.removeAll("--sin-indice") > 0;
    const bool sinTipeo = args.removeAll("--sin-tipeo") > 0;
    int tipeos = -1;
    for (int i = int(args.size()) - 1; i >= 0; --i)
        if (args[i].startsWith("--tipeos=")) tipeos = args.takeAt(i).mid(9).toInt();
    const int n = args.size() > 0 ? std::max(1, args[0].toInt()) : 5000;
    const int periods = args.size() > 1 ? std::max(0, args[1].toInt()) : 120;

    TestApp app;
    QString importFile = app.dir() + "/sueldos.csv";
    qint64 previewNs = 0;
    QElapsedTimer importTimer;
    modal::setResponder([&](const modal::Request& r) {
        if (r.kind == modal::Kind::OpenFile) *r.fileName = importFile;
        if (r.kind == modal::Kind::Dialog && r.dialog->objectName() == "VistaImportacion") {
            previewNs = importTimer.nsecsElapsed();
            return 1;  // "Aplicar"
        }
        return r.kind == modal::Kind::OpenFile ? 1 : 0;  // "Si" to replacing
    });
    seedEmployees(n);
    {
        QElapsedTimer s;
        s.start();
        seedStoredPeriods(periods, n);
        std::printf("  (stored periods seeded: %d x %d lines in %.1f ms)\n", periods, n, ms(s.nsecsElapsed()));
    }
    if (sinIndice) testdb::exec(app.localDb(), "drop index \"liquidacion_periodo\"");

    QElapsedTimer t;
    t.start();
    auto* w = new TFliquidacion(nullptr);
    const qint64 loadNs = t.nsecsElapsed();
    w->periodo->setText("0324");
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w)) {
        std::fprintf(stderr, "the window did not become active\n");
        return 1;
    }

    memtable::Grid* g = w->JvDBGrid1;
    g->setFocus();
    g->setCurrentIndex(g->cell(0, "sueldo"));
    std::vector<qint64> edits;
    edits.reserve(n);
    QElapsedTimer all;
    all.start();
    const int tipear = sinTipeo ? 0 : tipeos >= 0 ? std::min(tipeos, n) : n;
    for (int r = 0; r < tipear; ++r) {
        const QString salary = QString::number(100000 + r * 7) + ".37";
        t.restart();
        QTest::keyClick(g, salary.at(0).toLatin1());  // opens the cell's editor
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClicks(editor, salary.mid(1));
        QTest::keyClick(editor, Qt::Key_Down);  // leaves it: exit rule, totals, next line
        edits.push_back(t.nsecsElapsed());
    }
    const qint64 allNs = all.nsecsElapsed();

    // The recompute alone, as each edit runs it.
    t.restart();
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i) w->CalcularTotales();
    const qint64 totalsNs = t.nsecsElapsed() / rounds;

    // The same salaries (and services on every tenth line) from a payroll file.
    {
        QFile f(importFile);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray csv = "CUIL;Nombre;Sueldo;Servicios\r\n";
        for (int r = 0; r < n; ++r)
            csv += QString("20-%1-%2;EMPLEADO %3;%4,37;%5\r\n")
                       .arg(r / 10, 8, 10, QChar('0'))
                       .arg(r % 10)
                       .arg(r)
                       .arg(100000 + r * 7)
                       .arg(r % 10 == 0 ? "12,50" : "")
                       .toUtf8();
        f.write(csv);
    }
    // The first import also pays for the first dialog of the process (fonts, style); the
    // second one shows the import's own cost.
    importTimer.start();
    w->ImportarSueldosClick();
    const qint64 firstImportNs = importTimer.nsecsElapsed();
    const qint64 firstPreviewNs = previewNs;
    importTimer.start();
    w->ImportarSueldosClick();
    const qint64 importNs = importTimer.nsecsElapsed();

    int wrongLines = 0;
    for (int r = 0; r < n; ++r)
        if (w->Rxliq->asCurrency(r, settlement::rxliq::sueldo).isZero() ||
            w->Rxliq->asCurrency(r, settlement::rxliq::cont_sol).isZero())
            ++wrongLines;

    modal::clearLog();
    t.restart();
    w->Button2Click();
    const qint64 saveNs = t.nsecsElapsed();
    const QString firstAnswer = modal::log().empty() ? QString() : modal::log().back().text;

    modal::clearLog();
    t.restart();
    w->Button2Click();  // the period exists now: asked, answered "Si", replaced
    const qint64 replaceNs = t.nsecsElapsed();
    const QString secondAnswer = modal::log().empty() ? QString() : modal::log().back().text;

    const qint64 rowByRowNs = saveRowByRow(w, "0424");

    t.restart();
    w->Button3Click();
    const qint64 recallNs = t.nsecsElapsed();

    // The saved period's detail, opened from the list (the dialog is answered at once).
    t.restart();
    auto* list = new TFvcheque(nullptr);
    list->JvDBGrid1DblClick();
    const qint64 detailNs = t.nsecsElapsed();
    delete list;

    const int stored = testdb::count(app.localDb(), "liquidacion", "\"periodo\" = '0324'");
    const QString importe = testdb::scalar(
        app.localDb(), "select cast(\"importe\" as varchar(30)) from \"enviado\" where \"periodo\" = '0324'");

    std::vector<qint64> sorted = edits;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return ms(sorted[std::min(sorted.size() - 1, size_t(p * sorted.size()))]); };

    std::printf(
        "Settlement worksheet benchmark, %d active employees, %d stored periods of %d lines (%d stored lines), %s\n", n,
        periods, n, periods * n, sinIndice ? "WITHOUT the index on the period" : "with the index on the period");
    std::printf("  load (concepts + employees into the grid)   %9.1f ms\n", ms(loadNs));
    if (!edits.empty()) {
        std::printf("  salary edits typed, %d in all               %9.1f ms\n", tipear, ms(allNs));
        const size_t slowest = size_t(std::max_element(edits.begin(), edits.end()) - edits.begin());
        std::printf(
            "  one salary edit (keys, exit rule, totals)   median %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms (edit "
            "#%zu)\n",
            pct(0.5), pct(0.95), pct(0.99), ms(sorted.back()), slowest + 1);
    }
    std::printf("  CalcularTotales alone                       %9.3f ms\n", ms(totalsNs));
    std::printf("  first import of %d lines: read + preview    %9.1f ms, apply %.1f ms, in all %.1f ms\n", n,
                ms(firstPreviewNs), ms(firstImportNs - firstPreviewNs), ms(firstImportNs));
    std::printf("  import again: read + preview                %9.1f ms, apply %.1f ms, in all %.1f ms\n",
                ms(previewNs), ms(importNs - previewNs), ms(importNs));
    std::printf("  save of a new period                        %9.1f ms  (%s)\n", ms(saveNs), qPrintable(firstAnswer));
    std::printf("  save replacing the period                   %9.1f ms  (%s)\n", ms(replaceNs),
                qPrintable(secondAnswer));
    std::printf("  the same save row by row (former form)      %9.1f ms\n", ms(rowByRowNs));
    std::printf("  recall of the last period                   %9.1f ms\n", ms(recallNs));
    std::printf("  list of periods + detail of %d lines         %9.1f ms\n", n, ms(detailNs));
    std::printf("  rows stored %d, importe %s, lines left without amounts %d\n", stored, qPrintable(importe),
                wrongLines);

    delete w;
    return stored == n && wrongLines == 0 ? 0 : 1;
}
