// A transaction's typed options reach the engine as written, and a unit of work ends what it
// does not commit: by scope, by error, on its own transaction or on one a window keeps.
#include <gtest/gtest.h>

#include <ibase.h>

#include <QElapsedTimer>

#include <stdexcept>

#include "base_local.h"
#include "data/dberror.h"

using db::TransactionOptions;
using db::UnitOfWork;

namespace {

class Transacciones : public BaseLocal {
protected:
    // What the engine says of a running transaction.
    struct Visto {
        int isolation;    // 0 consistency, 1 concurrency, 2 read committed rec_version, 3 no_rec_version
        int lockTimeout;  // -1 waits for ever, 0 no wait
        bool readOnly;
        bool autoUndo;
        bool operator==(const Visto&) const = default;
    };
    Visto visto(db::Transaction& tr) {
        db::Statement st(base, tr);
        st.setSql(
            "select mon$isolation_mode as i, mon$lock_timeout as l, mon$read_only as r, mon$auto_undo as u "
            "from mon$transactions where mon$transaction_id = current_transaction");
        st.execute();
        Visto v{int(st.field("i").asInteger()), int(st.field("l").asInteger()), st.field("r").asInteger() != 0,
                st.field("u").asInteger() != 0};
        st.close();
        return v;
    }
    int valorDe5916() {
        return int(scalar("select cast(\"valor\" as integer) from \"conceptos\" where \"codigo\" = 5916").toInt());
    }
    void cambiar5916(db::Transaction& tr, int valor) {
        db::Statement st(base, tr);
        st.setSql("update \"conceptos\" set \"valor\" = :v where \"codigo\" = 5916");
        st.setInteger("v", valor);
        st.execute();
    }
};

TEST_F(Transacciones, TypedOptionsReachTheEngine) {
    struct Caso {
        const char* nombre;
        TransactionOptions opciones;
        Visto esperado;
        QStringList texto;
    };
    const Caso casos[] = {
        {"read committed",
         TransactionOptions::readCommitted(),
         {2, 0, false, true},
         {"read_committed", "rec_version", "nowait"}},
        {"concurrency", TransactionOptions::concurrency(), {1, 0, false, true}, {"concurrency", "nowait"}},
        {"read only",
         TransactionOptions::readCommitted().readOnly(),
         {2, 0, true, true},
         {"read_committed", "rec_version", "nowait", "read"}},
        {"no record version",
         TransactionOptions::readCommitted().isolation(TransactionOptions::Isolation::ReadCommittedNoVersion),
         {3, 0, false, true},
         {"read_committed", "no_rec_version", "nowait"}},
        {"consistency",
         TransactionOptions::concurrency().isolation(TransactionOptions::Isolation::Consistency),
         {0, 0, false, true},
         {"consistency", "nowait"}},
        {"waits for ever",
         TransactionOptions::concurrency().waitForLocks(),
         {1, -1, false, true},
         {"concurrency", "wait"}},
        {"waits 7 s",
         TransactionOptions::readCommitted().waitForLocks(7),
         {2, 7, false, true},
         {"read_committed", "rec_version", "wait", "lock_timeout=7"}},
        {"no auto undo",
         TransactionOptions::readCommitted().noAutoUndo(),
         {2, 0, false, false},
         {"read_committed", "rec_version", "nowait", "no_auto_undo"}},
        {"wait then no wait",
         TransactionOptions::readCommitted().waitForLocks(3).noWait(),
         {2, 0, false, true},
         {"read_committed", "rec_version", "nowait"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        {
            UnitOfWork u(base, c.opciones);
            EXPECT_TRUE(u.active());
            EXPECT_EQ(visto(u), c.esperado);
        }
        // The text the union's unit of work names options in says the same, both ways.
        EXPECT_EQ(c.opciones.toText(), c.texto);
        EXPECT_EQ(TransactionOptions::fromText(c.texto), c.opciones);
        db::Transaction porTexto(base, c.texto);
        EXPECT_EQ(porTexto.options(), c.opciones);
        EXPECT_EQ(visto(porTexto), c.esperado);
        porTexto.rollback();
    }
    // Firebird's own defaults for what a text leaves unsaid; unknown words are refused.
    EXPECT_EQ(TransactionOptions::fromText({}), TransactionOptions::concurrency().waitForLocks());
    EXPECT_EQ(TransactionOptions::fromText({"read_committed"}),
              TransactionOptions::readCommitted()
                  .isolation(TransactionOptions::Isolation::ReadCommittedNoVersion)
                  .waitForLocks());
    EXPECT_THROW(TransactionOptions::fromText({"read_committed", "mejor"}), db::DbError);
    EXPECT_THROW(TransactionOptions::fromText({"lock_timeout=x"}), db::DbError);
    EXPECT_THROW(UnitOfWork(base, TransactionOptions::readCommitted().reserving("", {})), db::DbError);
}

TEST_F(Transacciones, ReadOnlyRefusesWritesAndSnapshotsKeepTheirView) {
    {
        UnitOfWork soloLectura(base, TransactionOptions::readCommitted().readOnly());
        EXPECT_THROW(cambiar5916(soloLectura, 9), db::DbError);
    }
    EXPECT_EQ(valorDe5916(), 2);

    UnitOfWork foto(base, TransactionOptions::concurrency());
    UnitOfWork alDia(base);
    exec("update \"conceptos\" set \"valor\" = 4 where \"codigo\" = 5916");
    const auto leer = [this](db::Transaction& tr) {
        db::Statement st(base, tr);
        st.setSql("select \"valor\" from \"conceptos\" where \"codigo\" = 5916");
        st.execute();
        return st.field("valor").asMoney();
    };
    EXPECT_EQ(leer(foto), db::Money::fromInt(2)) << "a snapshot keeps what it saw at its start";
    EXPECT_EQ(leer(alDia), db::Money::fromInt(4)) << "read committed sees the commit";
}

// A write that meets another connection's uncommitted change fails at once without waiting,
// after the lock timeout with it; a protected reservation keeps other writers out of the
// table, a shared one does not.
TEST_F(Transacciones, LockWaitAndReservations) {
    // The row is held by another connection's transaction: one connection waiting on itself
    // is a deadlock, not a wait.
    db::Database otraConexion;
    otraConexion.setDatabaseName(path);
    otraConexion.setParams({"", "user_name=sysdba"});
    otraConexion.open();
    UnitOfWork primero(otraConexion);
    {
        db::Statement st(otraConexion, primero);
        st.setSql("update \"conceptos\" set \"valor\" = 5 where \"codigo\" = 5916");
        st.execute();
    }
    // Both fail as an update conflict; only the one that waits takes its time (the engine
    // counts the timeout in steps of about a second).
    const auto tarda = [this](const TransactionOptions& opciones) {
        UnitOfWork otra(base, opciones);
        QElapsedTimer reloj;
        reloj.start();
        try {
            cambiar5916(otra, 6);
            ADD_FAILURE() << "the locked row was written";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.hasCode(isc_update_conflict)) << e.message().toStdString();
        }
        return reloj.elapsed();
    };
    tarda(TransactionOptions::readCommitted());
    EXPECT_GE(tarda(TransactionOptions::readCommitted().waitForLocks(3)), 1000) << "it waited for the lock";
    primero.rollback();

    using R = TransactionOptions::Reservation;
    struct Reserva {
        R como;
        bool excluye;
    };
    for (const Reserva r : {Reserva{R::ProtectedWrite, true}, Reserva{R::ProtectedRead, true},
                            Reserva{R::SharedWrite, false}, Reserva{R::SharedRead, false}}) {
        SCOPED_TRACE(int(r.como));
        UnitOfWork reserva(base, TransactionOptions::readCommitted().reserving("conceptos", r.como));
        UnitOfWork otra(base);
        if (r.excluye)
            EXPECT_THROW(cambiar5916(otra, 7), db::DbError) << "the reserved table is kept from other writers";
        else
            EXPECT_NO_THROW(cambiar5916(otra, 7));
        db::Statement otraTabla(base, otra);
        otraTabla.setSql("update \"localidad\" set \"nombre\" = \"nombre\"");
        EXPECT_NO_THROW(otraTabla.execute()) << "only the reserved table is kept";
    }
    {
        const TransactionOptions sinReserva =
            TransactionOptions::readCommitted().reserving("conceptos", R::ProtectedWrite).withoutReservations();
        EXPECT_EQ(sinReserva, TransactionOptions::readCommitted());
    }
    EXPECT_EQ(valorDe5916(), 2);
}

TEST_F(Transacciones, UnitOnItsOwnTransactionRollsBackWhatItDoesNotCommit) {
    {
        UnitOfWork u(base);
        cambiar5916(u, 11);
    }
    EXPECT_EQ(valorDe5916(), 2) << "the end of the scope rolls back";
    try {
        UnitOfWork u(base);
        cambiar5916(u, 12);
        throw std::runtime_error("falla");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(valorDe5916(), 2) << "an error through the scope rolls back";
    {
        UnitOfWork u(base);
        cambiar5916(u, 13);
        u.commit();
        EXPECT_FALSE(u.active());
    }
    EXPECT_EQ(valorDe5916(), 13);
    {
        UnitOfWork u(base);
        cambiar5916(u, 14);
        u.rollback();
        EXPECT_FALSE(u.active());
    }
    EXPECT_EQ(valorDe5916(), 13);

    commitFallaSi("exists(select 1 from \"conceptos\" where \"valor\" = 99)");
    {
        UnitOfWork u(base);
        cambiar5916(u, 99);
        EXPECT_THROW(u.commit(), db::DbError);
        EXPECT_TRUE(u.active()) << "a failed commit leaves it to the scope";
    }
    EXPECT_EQ(valorDe5916(), 13);
}

TEST_F(Transacciones, UnitOnAKeptTransaction) {
    db::Transaction kept(base);
    {
        UnitOfWork u(kept);
        EXPECT_TRUE(kept.active()) << "started by the unit";
        cambiar5916(kept, 21);
    }
    EXPECT_FALSE(kept.active());
    EXPECT_EQ(valorDe5916(), 2);

    // An earlier step left it open: the unit goes on with it and ends it.
    cambiar5916(kept, 22);
    ASSERT_TRUE(kept.active());
    {
        UnitOfWork u(kept);
        u.commit();
    }
    EXPECT_EQ(valorDe5916(), 22);

    // Left open on an error, for the window's next operation to end; rolled back otherwise.
    try {
        UnitOfWork u(kept, UnitOfWork::OnError::LeaveOpen);
        cambiar5916(kept, 23);
        throw std::runtime_error("falla");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(kept.active());
    kept.rollback();
    {
        UnitOfWork u(kept, UnitOfWork::OnError::LeaveOpen);
        cambiar5916(kept, 24);
    }
    EXPECT_FALSE(kept.active());
    {
        UnitOfWork u(kept);
        cambiar5916(kept, 25);
        u.leaveOpen();
    }
    EXPECT_TRUE(kept.active()) << "handed on, open, to the next step";
    {
        UnitOfWork u(kept);
        u.commit();
    }
    EXPECT_EQ(valorDe5916(), 25);
}

}  // namespace
