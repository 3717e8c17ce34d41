#include "app/state/network.hpp"
#include "base/json/record_table.hpp"

#include "base/text.hpp"
#include "net/url.hpp"
#include "platform/log_switches.hpp"

namespace qv::app {
namespace {

std::string with_port(std::string_view host) { return std::string(host) + ":8787"; }

bool is_legacy_official(std::string_view stripped) {
  return stripped == kBrandDomain || stripped == with_port(kBrandDomain) || stripped == kServerIpv4 ||
         stripped == with_port(kServerIpv4);
}

}  // namespace

Network default_network(const Switches& switches) {
  Network n;
  if (auto env = platform::env_text(switches.server_url)) {
    std::string_view trimmed = trim_white_space(*env);
    if (!trimmed.empty()) n.server_url = std::string(trimmed);
  }
  if (!n.server_url) n.server_url = std::string(kDefaultServerUrl);
  return n;
}

void Network::migrate_server_url() {
  const std::string address = server_url.value_or("");
  if (is_legacy_official(strip_server_url_scheme(address))) {
    server_url = std::string(kDefaultServerUrl);
    return;
  }
  if (!trim_white_space(address).empty()) return;
  server_url = std::string(kDefaultServerUrl);
  trade_fetch_mode = TradeFetchMode::Server;
}

std::string strip_server_url_scheme(std::string_view text) {
  std::string_view s = trim_white_space(text);
  while (s.ends_with('/')) s.remove_suffix(1);
  for (std::string_view prefix : {"wss://", "ws://", "https://", "http://"}) {
    while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  }
  return std::string(s);
}

bool is_official_server_host(std::string_view text) {
  const std::string stripped = strip_server_url_scheme(text);
  return is_legacy_official(stripped) || stripped == kFeedHost;
}

bool is_valid_server_url(std::string_view text) {
  auto url = net::parse_url(text);
  if (!url) return false;
  const bool known = url->scheme == "ws" || url->scheme == "wss" || url->scheme == "http" || url->scheme == "https";
  return known && !url->host.empty();
}

bool is_local_server_url(std::string_view text) {
  auto url = net::parse_url(text);
  if (!url || url->host.empty()) return false;
  std::string_view host = url->host;
  while (host.starts_with('[')) host.remove_prefix(1);
  while (host.ends_with(']')) host.remove_suffix(1);
  // The URL parser gives hosts of these schemes in ASCII lower case.
  if (host == "localhost") return true;
  // The URL parser gives IPv4 hosts in canonical dotted form and IPv6 hosts
  // compressed, so the loopback forms are plain text comparisons here.
  {
    int octets = 0;
    bool digits_only = true;
    for (char c : host) {
      if (c == '.') {
        ++octets;
      } else if (c < '0' || c > '9') {
        digits_only = false;
      }
    }
    if (digits_only && octets == 3) return host.starts_with("127.");
  }
  return host == "::1";
}

bool is_insecure_remote_server_url(std::string_view text) {
  auto url = net::parse_url(text);
  if (!url) return false;
  return (url->scheme == "http" || url->scheme == "ws") && !is_local_server_url(text);
}

}  // namespace qv::app

// Record tables.
QV_JSON_RECORD(::qv::app::detail::TradeFetchModeTag);
QV_JSON_RECORD(::qv::app::Network);
