// The process-wide offline switch. Once set (fixture mode sets it at start),
// no network request leaves the process: the HTTP client and the websocket
// connect check it before anything else and fail at once with
// kOfflineRefusal.
#pragma once

#include <atomic>
#include <string_view>

namespace qv {

inline constexpr std::string_view kOfflineRefusal = "network access is disabled: the program runs offline";

namespace detail {
inline std::atomic<bool> g_network_offline{false};
}

inline void set_network_offline(bool offline) noexcept {
  detail::g_network_offline.store(offline, std::memory_order_seq_cst);
}

inline bool network_offline() noexcept { return detail::g_network_offline.load(std::memory_order_seq_cst); }

}  // namespace qv
