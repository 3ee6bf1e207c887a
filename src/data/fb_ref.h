#pragma once
#include <utility>

namespace db::fbapi {

// Owns one Firebird interface pointer and gives it back when the owner goes: release() for
// the reference-counted interfaces (attachment, transaction, statement, cursor, metadata),
// dispose() for the disposable ones (parameter block builders). Calls that end an object on
// the server (detach, commit, rollback, free, close) release it themselves when they succeed;
// after such a call the owner is told to forget the pointer with take(). When they fail, the
// owner still holds the pointer and gives it back.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) noexcept : p_(p) {}
    ~Ref() { reset(); }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Gives back the held pointer (if any) and holds p instead.
    void reset(T* p = nullptr) noexcept {
        T* old = std::exchange(p_, p);
        if (!old) return;
        if constexpr (requires { old->release(); })
            old->release();
        else
            old->dispose();
    }
    // Forgets the pointer without giving it back: the caller, or a call that succeeded, did.
    T* take() noexcept { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

}  // namespace db::fbapi
