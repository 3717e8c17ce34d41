#include "net/proxy.hpp"
#include "base/json/record_table.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "net/url.hpp"

namespace qv::net {

std::string_view as_str(ProxyScheme scheme) {
  switch (scheme) {
    case ProxyScheme::Http: return "http";
    case ProxyScheme::Https: return "https";
    case ProxyScheme::Socks5: return "socks5";
    case ProxyScheme::Socks5h: return "socks5h";
  }
  return "http";
}

std::expected<std::string, std::string> ProxyUsername::check(std::string text) {
  if (text.empty()) return std::unexpected(std::string("Proxy username cannot be empty"));
  if (text.find(':') != std::string::npos) return std::unexpected(std::string("Proxy username cannot contain ':'"));
  if (text.find_first_of("\r\n") != std::string::npos) {
    return std::unexpected(std::string("Proxy username cannot contain CR or LF characters"));
  }
  return text;
}

std::expected<SecretString, std::string> ProxyPassword::check(SecretString text) {
  if (text.empty()) return std::unexpected(std::string("Proxy password cannot be empty"));
  if (text.expose().find_first_of("\r\n") != std::string_view::npos) {
    return std::unexpected(std::string("Proxy password cannot contain CR or LF characters"));
  }
  return text;
}

std::expected<ProxyAuth, std::string> ProxyAuth::create(std::string username, SecretString password) {
  auto user = ProxyUsername::check(std::move(username));
  if (!user) return std::unexpected(user.error());
  auto pass = ProxyPassword::check(std::move(password));
  if (!pass) return std::unexpected(pass.error());
  return ProxyAuth{std::move(*user), std::move(*pass)};
}

std::expected<Proxy, std::string> Proxy::validate(ProxyScheme scheme, std::string_view host, std::uint16_t port,
                                                  std::optional<ProxyAuth> auth) {
  std::string_view trimmed = trim_white_space(host);
  if (trimmed.empty()) return std::unexpected(std::string("Proxy host missing"));
  if (port == 0) return std::unexpected(std::string("Proxy port must be in range 1-65535"));
  Proxy proxy{scheme, std::string(trimmed), port, std::move(auth)};
  if (auto url = proxy.full_url(); !url) return std::unexpected(url.error());
  return proxy;
}

std::string format_proxy_host(std::string_view host) {
  std::string_view trimmed = trim_white_space(host);
  if (trimmed.find(':') != std::string_view::npos && !trimmed.starts_with('[') && !trimmed.ends_with(']')) {
    return fmt::format("[{}]", trimmed);
  }
  return std::string(trimmed);
}

std::string connect_authority(std::string_view host, std::uint16_t port) {
  return fmt::format("{}:{}", format_proxy_host(host), port);
}

std::string Proxy::plain_url() const { return fmt::format("{}://{}:{}", as_str(scheme), format_proxy_host(host), port); }

std::expected<std::string, std::string> Proxy::full_url() const {
  auto url = parse_url(fmt::format("{}://{}:{}/", as_str(scheme), format_proxy_host(host), port));
  if (!url) return std::unexpected(fmt::format("Invalid proxy components: {}", url.error()));
  // The parser takes a text such as "user@host" apart as credentials and a
  // host; a host that does not survive as itself is refused rather than
  // sending traffic somewhere else.
  if (!url->username.empty() || !url->password.empty() || url->path != "/" || url->query || url->fragment) {
    return std::unexpected(std::string("Invalid proxy components: invalid domain character"));
  }
  if (auth) {
    if (url->host.empty()) return std::unexpected(std::string("Invalid proxy username"));
    url->username = percent_encode_userinfo(auth->username);
    url->password = percent_encode_userinfo(auth->password.expose());
  }
  std::string text = url->to_string();
  if (text.ends_with('/')) text.pop_back();
  return text;
}

std::string Proxy::to_url_string() const {
  auto url = full_url();
  if (url) return std::move(*url);
  QV_LOG_WARN(log_target::kMarketAdapterProxy, "Proxy::to_url_string fallback: {}", url.error());
  return plain_url();
}

std::string Proxy::redacted_url() const {
  if (!auth) return plain_url();
  return fmt::format("{}://***:***@{}:{}", as_str(scheme), format_proxy_host(host), port);
}

std::string base64_encode(std::string_view bytes) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (std::size_t left = bytes.size() - i; left > 0) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<SecretString> proxy_basic_auth_header(const std::optional<ProxyAuth>& auth) {
  if (!auth) return std::nullopt;
  std::string joined = fmt::format("{}:{}", auth->username, auth->password.expose());
  std::string encoded = base64_encode(joined);
  zeroize_string(joined);
  SecretString header(fmt::format("Basic {}", encoded));
  zeroize_string(encoded);
  return header;
}

}  // namespace qv::net

// Record tables.
QV_JSON_RECORD(::qv::net::ProxyAuth);
QV_JSON_RECORD(::qv::net::Proxy);
