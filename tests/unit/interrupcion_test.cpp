// A request to end the program reaches a watcher on a thread of its own: whenever it comes,
// once, and never after the watcher is gone or the request forgotten.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include "plataforma/interrupcion.h"

namespace {

class Interrupcion : public ::testing::Test {
protected:
    void SetUp() override { interrupcion::olvidar(); }
    void TearDown() override { interrupcion::olvidar(); }
};

TEST_F(Interrupcion, ARequestBeforeOrAfterTheWatcherStartsCallsItOnce) {
    for (const bool antes : {true, false}) {
        SCOPED_TRACE(antes ? "request before" : "request after");
        interrupcion::olvidar();
        std::atomic<int> llamadas{0};
        std::promise<void> llamado;
        if (antes) interrupcion::solicitar();
        {
            interrupcion::Vigilante v([&] {
                ++llamadas;
                llamado.set_value();
            });
            if (!antes) std::thread([] { interrupcion::solicitar(); }).join();
            llamado.get_future().wait();
            interrupcion::solicitar();  // a second request changes nothing
        }
        EXPECT_EQ(llamadas, 1);
        EXPECT_TRUE(interrupcion::solicitada());
    }
}

TEST_F(Interrupcion, NoRequestNoCallAndAForgottenRequestIsGone) {
    std::atomic<int> llamadas{0};
    {
        interrupcion::Vigilante v([&] { ++llamadas; });
    }
    EXPECT_EQ(llamadas, 0);

    interrupcion::solicitar();
    interrupcion::olvidar();
    EXPECT_FALSE(interrupcion::solicitada());
    {
        interrupcion::Vigilante v([&] { ++llamadas; });
    }
    EXPECT_EQ(llamadas, 0) << "the watcher ends without a call";
}

// From a real signal handler, as the program's handler calls it.
TEST_F(Interrupcion, RequestFromASignalHandler) {
    struct sigaction sa {
    }, antes{};
    sa.sa_handler = [](int) { interrupcion::solicitar(); };
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &sa, &antes), 0);
    std::promise<void> llamado;
    interrupcion::Vigilante v([&] { llamado.set_value(); });
    ::raise(SIGUSR1);
    llamado.get_future().wait();
    EXPECT_TRUE(interrupcion::solicitada());
    ::sigaction(SIGUSR1, &antes, nullptr);
}

}  // namespace
