// The network settings of the saved state ("network" in saved-state.json):
// the proxy, the market server address and where trades come from; and the
// checks that classify a server address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "base/switches.hpp"
#include "net/proxy.hpp"

namespace qv::app {

enum class TradeFetchMode : std::uint8_t { Off, Exchange, Server };

// The maker's server addresses (build-time settings).
inline constexpr std::string_view kBrandDomain = "quorvane.example";
inline constexpr std::string_view kFeedHost = "feed.quorvane.example";
inline constexpr std::string_view kServerIpv4 = "203.0.113.10";
inline constexpr std::string_view kDefaultServerUrl = "wss://feed.quorvane.example";

struct Network {
  std::optional<net::Proxy> proxy;
  std::optional<std::string> server_url;
  std::optional<std::string> tick_cdn_url;
  TradeFetchMode trade_fetch_mode = TradeFetchMode::Exchange;

  // The start-up upgrade of old official addresses, and the default address
  // (with trades from the server) when none is set.
  void migrate_server_url();
  bool operator==(const Network&) const = default;
};

// No proxy, `server_url` from QUORVANE_SERVER_URL (trimmed, when not empty
// and valid UTF-8) or the default address, trades from the exchanges.
Network default_network(const Switches& switches);

// The address without surrounding white space, trailing "/" and leading
// "wss://", "ws://", "https://", "http://" prefixes (each tried in this
// order, each removed as often as it repeats).
std::string strip_server_url_scheme(std::string_view text);
bool is_official_server_host(std::string_view text);
// A ws/wss/http/https URL with a host.
bool is_valid_server_url(std::string_view text);
// localhost (any case), 127.x.x.x or [::1].
bool is_local_server_url(std::string_view text);
// Plain http or ws to a host that is not local.
bool is_insecure_remote_server_url(std::string_view text);

}  // namespace qv::app

template <>
struct qv::json::Enum<qv::app::TradeFetchMode> {
  static constexpr std::string_view name = "TradeFetchMode";
  static constexpr std::array<std::string_view, 3> names{"Off", "Exchange", "Server"};
};

namespace qv::app::detail {
// {"type": "Server"}: the tag object of the trade fetch mode.
struct TradeFetchModeTag {
  TradeFetchMode type = TradeFetchMode::Exchange;
};
}  // namespace qv::app::detail

template <>
struct qv::json::Record<qv::app::detail::TradeFetchModeTag> {
  using T = qv::app::detail::TradeFetchModeTag;
  static constexpr std::string_view name = "TradeFetchMode";
  static constexpr auto fields = std::make_tuple(required("type", &T::type));
};

namespace qv::app::detail {
struct TradeFetchModeCodec {
  template <class Src>
  static bool read(Src& s, TradeFetchMode& out) {
    TradeFetchModeTag tag;
    if (!::qv::json::read_with(s, tag)) return false;
    out = tag.type;
    return true;
  }
  template <class W>
  static void write(W& w, const TradeFetchMode& v) {
    ::qv::json::write_with(w, TradeFetchModeTag{v});
  }
};
}  // namespace qv::app::detail

template <>
struct qv::json::Record<qv::app::Network> {
  using T = qv::app::Network;
  static constexpr std::string_view name = "Network";
  static constexpr auto fields = std::make_tuple(
      optional("proxy", &T::proxy), optional("server_url", &T::server_url), omitted_at_default("tick_cdn_url", &T::tick_cdn_url),
      required<qv::app::detail::TradeFetchModeCodec>("trade_fetch_mode", &T::trade_fetch_mode));
};
