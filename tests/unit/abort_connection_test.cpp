// An abort from another thread (the sending's watchdog, a signal) against the connection's
// release on the owner's thread: the abort never reaches an attachment that close() gives back.
#include <atomic>
#include <thread>

#include "base_local.h"
#include "data/dberror.h"

namespace {

// An abort that runs while the connection closes and opens again, over and over: with the two
// unsynchronized the abort reads an attachment already detached (the sanitizer builds report
// it; a plain build may crash). Afterwards the connection still works.
TEST_F(BaseLocal, AbortFromAnotherThreadWhileTheConnectionClosesAndOpens) {
    std::atomic<bool> fin{false};
    std::atomic<int> abortos{0};
    std::thread otro([&] {
        while (!fin) {
            base.abortConnection();
            ++abortos;
        }
    });
    for (int i = 0; i < 40; ++i) {
        try {
            base.close();  // a connection an abort broke off may refuse its detach
        } catch (const db::DbError&) {
        }
        EXPECT_FALSE(base.isOpen());
        base.open();
    }
    fin = true;
    otro.join();
    EXPECT_GT(abortos.load(), 0);
    // An abort broke the last connection off, or none did: closed and opened once more it works.
    try {
        base.close();
    } catch (const db::DbError&) {
    }
    base.open();
    db::Transaction tr(base);
    db::Statement st(base, tr);
    st.setSql("select count(*) from rdb$database");
    st.execute();
    EXPECT_EQ(st.field(0).asInteger(), 1);
}

}  // namespace
