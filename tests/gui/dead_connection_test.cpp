// Windows closed after their connection died underneath them (a network link lost, the
// database shut down) while a transaction of theirs was still open: closing must not end
// the program, and the connection must open again afterwards.
#include <QPointer>
#include <QtTest>
#include <memory>

#include "core/modulo_database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "reference/conceptos.h"
#include "reference/empresa.h"
#include "reference/legajos.h"
#include "reference/localidad.h"
#include "settlement/liquidacion.h"
#include "settlement/vcheque.h"
#include "support/testapp.h"
#include "support/testdb.h"

class DeadConnectionTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestApp> app;

    // As a handler cut short by an error leaves it: the window's transaction active with a
    // row of its own not yet committed. Then every other connection to the file is shut down.
    void dejarPendienteYCortar(db::Transaction& tr) {
        tr.setActive(true);
        {
            db::Statement st(DataModule1->ibd1, tr);
            st.setSql("insert into \"localidad\" values ('ZZZ', 'PENDIENTE', '', '')");
            st.execute();
        }
        testdb::exec(app->localDb(), "delete from mon$attachments where mon$attachment_id <> current_connection");
        db::Statement probe(DataModule1->ibd1, tr);
        probe.setSql("select 1 from rdb$database");
        QVERIFY_THROWS_EXCEPTION(db::DbError, probe.execute());
        QVERIFY(tr.active());
    }

    template <class W>
    void cerrarConConexionMuerta(db::Transaction W::*transaccion) {
        QPointer<W> w = new W;
        w->show();
        dejarPendienteYCortar((*w).*transaccion);
        if (QTest::currentTestFailed()) return;
        delete w.data();  // its destructor meets the dead connection
        QVERIFY(w.isNull());

        // The program goes on: the connection closes, opens again and reads.
        try {
            DataModule1->ibd1.close();
        } catch (const db::DbError&) {
            // the shut-down connection may report its state while it closes
        }
        DataModule1->ibd1.open();
        db::Statement st(DataModule1->ibd1, DataModule1->ibt1);
        st.setSql("select count(*) from \"localidad\" where \"codigo\" = 'ZZZ'");
        st.execute();
        QCOMPARE(st.field(0).asInteger(), 0);
        DataModule1->ibt1.rollback();
    }

private slots:
    void init() { app = std::make_unique<TestApp>(); }
    void cleanup() { app.reset(); }

    void empresa() { cerrarConConexionMuerta(&TFempresas::tempresa); }
    void localidad() { cerrarConConexionMuerta(&TFlocalidad::Tlocalidad); }
    void legajos() { cerrarConConexionMuerta(&TFlegajos::Tlegajo); }
    void conceptos() { cerrarConConexionMuerta(&TFconceptos::Tconcepto); }
    void liquidacion() { cerrarConConexionMuerta(&TFliquidacion::tliq); }
    void vcheque() { cerrarConConexionMuerta(&TFvcheque::tvcc); }
};

QTEST_MAIN(DeadConnectionTest)
#include "dead_connection_test.moc"
