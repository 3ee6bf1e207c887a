#include "data/watchdog.h"

#include "data/database.h"

namespace db {

Watchdog::Watchdog(Database& db, std::chrono::milliseconds limit) : db_(db), limit_(limit) {
    if (limit_.count() > 0) thread_ = std::thread([this] { run(); });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Watchdog::arm() {
    if (limit_.count() <= 0) return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_);
        // A later deadline needs no wake-up: the thread finds it when the earlier one comes.
        wake = !deadline_;
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    if (wake) cv_.notify_all();
}

void Watchdog::disarm() {
    {
        std::lock_guard<std::mutex> lock(m_);
        deadline_.reset();
    }
    cv_.notify_all();
}

void Watchdog::run() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
        if (!deadline_) {
            cv_.wait(lock);
            continue;
        }
        const auto deadline = *deadline_;
        cv_.wait_until(lock, deadline);
        if (stop_ || !deadline_ || *deadline_ != deadline || std::chrono::steady_clock::now() < deadline) continue;
        deadline_.reset();
        expired_ = true;
        lock.unlock();
        // Safe while the connection is being closed: the abort and the release exclude each other.
        db_.abortConnection();
        lock.lock();
    }
}

}  // namespace db
