#pragma once
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace db {
class Database;
}  // namespace db

// Work on the office's server waits for answers that a frozen link may hold back for the whole
// request timeout. Run on the windows' thread, that wait would stop every window from painting:
// here it runs on a thread of its own while the windows' thread keeps painting and running its
// timers, but takes no user input, so that nothing else starts on the same connection meanwhile.
namespace espera {

// Whether work on `base` goes off the windows' thread: a connection through a server. A file
// opened in process answers at once and keeps the direct road.
bool aparte(const db::Database& base);

// Runs `trabajo` on a thread of its own and waits for it as said above; its exception is
// raised here, as it was raised there. A question it asks goes through the modal seam, which
// shows it on the windows' thread. Work started meanwhile by a timer or an accessibility
// action waits for the one under way. Called off the windows' thread, or without an
// application, it runs in place.
void enOtroHilo(const std::function<void()>& trabajo);

// Runs `trabajo` on `base` off the windows' thread when aparte(base), in place otherwise, and
// returns what it returns.
template <typename F>
auto sobre(const db::Database& base, F&& trabajo) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (!aparte(base)) return trabajo();
    if constexpr (std::is_void_v<R>) {
        enOtroHilo([&trabajo] { trabajo(); });
    } else {
        std::optional<R> resultado;
        enOtroHilo([&trabajo, &resultado] { resultado.emplace(trabajo()); });
        return std::move(*resultado);
    }
}

}  // namespace espera
