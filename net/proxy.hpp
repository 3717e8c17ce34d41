// The user's network proxy: the record kept in the network settings, its
// checks, and every text form the connection code needs (the plain URL that
// also keys the stored credentials, the full URL with credentials, the
// redacted form for log lines, the CONNECT authority, the Basic header).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json/json.hpp"
#include "base/secret.hpp"

namespace qv::net {

enum class ProxyScheme : std::uint8_t { Http, Https, Socks5, Socks5h };

// "http", "https", "socks5", "socks5h".
std::string_view as_str(ProxyScheme scheme);
inline std::string_view to_string(ProxyScheme scheme) { return as_str(scheme); }
inline bool is_socks(ProxyScheme scheme) { return scheme >= ProxyScheme::Socks5; }

struct ProxyUsername {
  static std::expected<std::string, std::string> check(std::string text);
};
struct ProxyPassword {
  static std::expected<SecretString, std::string> check(SecretString text);
};

struct ProxyAuth {
  std::string username;
  SecretString password;

  // Applies the user name check, then the password check.
  static std::expected<ProxyAuth, std::string> create(std::string username, SecretString password);
  bool operator==(const ProxyAuth&) const = default;
};

struct Proxy {
  ProxyScheme scheme = ProxyScheme::Http;
  std::string host;
  std::uint16_t port = 0;
  std::optional<ProxyAuth> auth;

  // Builds and checks a proxy from the user's input (host trimmed).
  static std::expected<Proxy, std::string> validate(ProxyScheme scheme, std::string_view host, std::uint16_t port,
                                                    std::optional<ProxyAuth> auth);

  // "{scheme}://{host}:{port}", never with credentials; also the account under
  // which the credentials are stored.
  std::string plain_url() const;
  // The URL with the credentials inside it (percent-encoded), or one of
  // "Invalid proxy components: {}", "Invalid proxy username", "Invalid proxy
  // password".
  std::expected<std::string, std::string> full_url() const;
  // full_url(), or plain_url() after a warning when it cannot be built.
  std::string to_url_string() const;
  // plain_url() without credentials, "{scheme}://***:***@{host}:{port}" with.
  std::string redacted_url() const;

  bool operator==(const Proxy&) const = default;
};

// The host as written in URLs and addresses: trimmed of white space, a bare
// IPv6 literal put in brackets.
std::string format_proxy_host(std::string_view host);
// "{host}:{port}" with format_proxy_host.
std::string connect_authority(std::string_view host, std::uint16_t port);
// "Basic {base64(user:password)}" when credentials are given.
std::optional<SecretString> proxy_basic_auth_header(const std::optional<ProxyAuth>& auth);

// Standard Base64 (RFC 4648) with padding.
std::string base64_encode(std::string_view bytes);

}  // namespace qv::net

template <>
struct qv::json::Enum<qv::net::ProxyScheme> {
  static constexpr std::string_view name = "ProxyScheme";
  static constexpr std::array<std::string_view, 4> names{"Http", "Https", "Socks5", "Socks5h"};
};

namespace qv::net::detail {
// A user name or password field: its check runs when it is read.
struct UsernameCodec {
  template <class Src>
  static bool read(Src& s, std::string& out) {
    std::string text;
    if (!s.read_string(text)) return false;
    auto checked = ProxyUsername::check(std::move(text));
    if (!checked) return s.fail(checked.error());
    out = std::move(*checked);
    return true;
  }
  template <class W>
  static void write(W& w, const std::string& v) {
    w.string(v);
  }
};
struct PasswordCodec {
  template <class Src>
  static bool read(Src& s, SecretString& out) {
    std::string text;
    if (!s.read_string(text)) return false;
    auto checked = ProxyPassword::check(SecretString(std::move(text)));
    if (!checked) return s.fail(checked.error());
    out = std::move(*checked);
    return true;
  }
  template <class W>
  static void write(W& w, const SecretString& v) {
    w.string(v.expose());
  }
};
// "auth" is read when a file carries it but always written as null: the
// credentials live in the credential store.
struct AuthNeverWritten {
  template <class Src>
  static bool read(Src& s, std::optional<ProxyAuth>& out) {
    return json::Codec<std::optional<ProxyAuth>>::read(s, out);
  }
  template <class W>
  static void write(W& w, const std::optional<ProxyAuth>&) {
    json::Codec<std::optional<ProxyAuth>>::write(w, std::optional<ProxyAuth>{});
  }
};
}  // namespace qv::net::detail

template <>
struct qv::json::Record<qv::net::ProxyAuth> {
  using T = qv::net::ProxyAuth;
  static constexpr std::string_view name = "ProxyAuth";
  static constexpr auto fields =
      std::make_tuple(required<qv::net::detail::UsernameCodec>("username", &T::username),
                      required<qv::net::detail::PasswordCodec>("password", &T::password));
};

template <>
struct qv::json::Record<qv::net::Proxy> {
  using T = qv::net::Proxy;
  static constexpr std::string_view name = "Proxy";
  static constexpr auto fields =
      std::make_tuple(required("scheme", &T::scheme), required("host", &T::host), required("port", &T::port),
                      defaulted<qv::net::detail::AuthNeverWritten>("auth", &T::auth));
};

// The redacted URL: the form of a proxy in every message.
template <>
struct fmt::formatter<qv::net::Proxy> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const qv::net::Proxy& p, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(p.redacted_url(), ctx);
  }
};
