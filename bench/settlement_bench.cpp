// The settlement worksheet at 5,000 active employees: loading, every salary typed into its
// cell and left with the Down key (the road a user takes, through the grid's editor and the
// exit rule), the save of the period, a second save that replaces it, and the recall.
// Prints the figures; it asserts nothing about time.
#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <numeric>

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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QLocale::setDefault(QLocale::c());
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;

    TestApp app;
    modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 0; });  // "Si"
    seedEmployees(n);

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
    for (int r = 0; r < n; ++r) {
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

    int wrongLines = 0;
    for (int r = 0; r < n; ++r)
        if (w->Rxliq->asCurrency(r, settlement::rxliq::sueldo) == 0 || w->Rxliq->asCurrency(r, settlement::rxliq::cont_sol) == 0)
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
    const QString importe = testdb::scalar(app.localDb(), "select cast(\"importe\" as varchar(30)) from \"enviado\"");

    std::vector<qint64> sorted = edits;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return ms(sorted[std::min(sorted.size() - 1, size_t(p * sorted.size()))]); };

    std::printf("Settlement worksheet benchmark, %d active employees\n", n);
    std::printf("  load (concepts + employees into the grid)   %9.1f ms\n", ms(loadNs));
    std::printf("  salary edits typed, %d in all               %9.1f ms\n", n, ms(allNs));
    const size_t slowest = size_t(std::max_element(edits.begin(), edits.end()) - edits.begin());
    std::printf("  one salary edit (keys, exit rule, totals)   median %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms (edit #%zu)\n",
                pct(0.5), pct(0.95), pct(0.99), ms(sorted.back()), slowest + 1);
    std::printf("  CalcularTotales alone                       %9.3f ms\n", ms(totalsNs));
    std::printf("  save of a new period                        %9.1f ms  (%s)\n", ms(saveNs), qPrintable(firstAnswer));
    std::printf("  save replacing the period                   %9.1f ms  (%s)\n", ms(replaceNs), qPrintable(secondAnswer));
    std::printf("  recall of the last period                   %9.1f ms\n", ms(recallNs));
    std::printf("  list of periods + detail of %d lines         %9.1f ms\n", n, ms(detailNs));
    std::printf("  rows stored %d, importe %s, lines left without amounts %d\n", stored, qPrintable(importe), wrongLines);

    delete w;
    return stored == n && wrongLines == 0 ? 0 : 1;
}
