// URLs as the network code reads them, after the WHATWG URL Standard for the
// shapes we meet: absolute URLs of a scheme, an authority and a path. Special
// schemes (http, https, ws, wss, ftp) get the standard's host parsing (ASCII
// lower case, IPv4 in its canonical dotted form, IPv6 compressed); other
// schemes keep an opaque host. Hosts outside ASCII are refused ("invalid
// international domain name"): we carry no IDNA tables.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qv::net {

struct Url {
  std::string scheme;  // lower case
  std::string username;  // percent-encoded as written in the URL
  std::string password;
  std::string host;      // serialized: "[v6]" for IPv6
  std::optional<std::uint16_t> port;  // absent: none given, or the scheme's default
  std::string path;      // "/..." for special schemes
  std::optional<std::string> query;  // without the "?"
  std::optional<std::string> fragment;

  // The port that a connection uses: the explicit one, else the scheme's
  // default (ws/http 80, wss/https 443, ftp 21).
  std::optional<std::uint16_t> port_or_known_default() const;
  // The serialized URL.
  std::string to_string() const;
  // The URL without user name, password and with every query value replaced
  // by "***": the form for log lines and error texts.
  std::string redacted() const;
};

std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// Parses an absolute URL; the error is a short English text such as "empty
// host", "invalid IPv4 address", "invalid IPv6 address", "invalid domain
// character", "invalid port number", "relative URL without a base".
std::expected<Url, std::string> parse_url(std::string_view text);

// The host parser alone (`special`: the scheme is special).
std::expected<std::string, std::string> parse_host(std::string_view input, bool special);

// Percent-encodes with the userinfo encode set.
std::string percent_encode_userinfo(std::string_view text);

// A text that is a valid DNS name or an IP address literal (the server name of
// a TLS connection). IPv6 may be given with or without brackets.
bool is_valid_server_name(std::string_view text);

// Best effort for texts that may hold a URL: the redacted form when it parses,
// otherwise the text without anything that looks like userinfo or query values.
std::string redact_url_text(std::string_view text);

}  // namespace qv::net
