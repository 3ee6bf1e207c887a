#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace db {

class Database;

// Watches a connection's answers from a thread of its own: once armed, unless armed again or
// disarmed within the time given, it breaks the connection off (Database::abortConnection, so
// that the waiting request fails) and says expired() from then on. A zero time never expires.
class Watchdog {
public:
    Watchdog(Database& db, std::chrono::milliseconds limit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void arm();     // counts the time from now
    void disarm();  // while the user answers a question, nothing is waited for
    bool expired() const { return expired_; }

private:
    void run();

    Database& db_;
    std::chrono::milliseconds limit_;
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool stop_ = false;
    std::atomic<bool> expired_{false};
    std::thread thread_;
};

}  // namespace db
