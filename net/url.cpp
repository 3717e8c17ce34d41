#include "net/url.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace qv::net {
namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void percent_encode_byte(std::string& out, unsigned char b) {
  out += '%';
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_query_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(unsigned char c) { return in_query_set(c) || c == '\''; }
bool in_path_set(unsigned char c) { return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}'; }
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
         c == '|';
}

template <class Pred>
std::string encode_with(std::string_view text, Pred in_set) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c)) {
      percent_encode_byte(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
        hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// One part of an IPv4 address in the standard's number forms (0x hex, leading
// 0 octal, decimal); nullopt when it is not a number.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int d = radix == 16 ? hex_value(c) : (is_ascii_digit(c) ? c - '0' : -1);
    if (d < 0 || d >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (value > 0xFFFFFFFFull * 256) value = 0xFFFFFFFFull * 256;  // stays "too big"
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
         (last[1] == 'x' || last[1] == 'X');
}

std::expected<std::string, std::string> parse_ipv4(std::string_view host) {
  const std::string err = "invalid IPv4 address";
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(err);
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::unexpected(err);
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected(err);
  }
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected(err);
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return fmt::format("{}.{}.{}.{}", (ipv4 >> 24) & 255, (ipv4 >> 16) & 255, (ipv4 >> 8) & 255, ipv4 & 255);
}

std::expected<std::string, std::string> parse_ipv6(std::string_view inside) {
  std::array<unsigned char, 16> bytes{};
  std::string text(inside);
  if (text.find('%') != std::string::npos || inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) {
    return std::unexpected(std::string("invalid IPv6 address"));
  }
  std::array<unsigned, 8> pieces{};
  for (int i = 0; i < 8; ++i) pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  // The first longest run of two or more zero pieces is compressed.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    out += fmt::format("{:x}", pieces[i]);
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "ws" || scheme == "http") return 80;
  if (scheme == "wss" || scheme == "https") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::string percent_encode_userinfo(std::string_view text) { return encode_with(text, in_userinfo_set); }

std::expected<std::string, std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(std::string("invalid IPv6 address"));
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    for (char c : input) {
      auto u = static_cast<unsigned char>(c);
      if (u != '%' && is_forbidden_host_code_point(u)) return std::unexpected(std::string("invalid domain character"));
    }
    return encode_with(input, in_c0_control_set);
  }
  std::string domain = percent_decode(input);
  std::string ascii;
  ascii.reserve(domain.size());
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return std::unexpected(std::string("invalid international domain name"));
    }
    ascii += ascii_lower(c);
  }
  if (ascii.empty()) return std::unexpected(std::string("empty host"));
  for (char c : ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(std::string("invalid domain character"));
    }
  }
  if (ends_in_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

std::expected<Url, std::string> parse_url(std::string_view text) {
  // Leading and trailing C0 controls and spaces go; tabs and line breaks go
  // everywhere.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  input.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input += c;
  }
  std::string_view rest = input;

  Url url;
  if (rest.empty() || !is_ascii_alpha(rest[0])) return std::unexpected(std::string("relative URL without a base"));
  std::size_t i = 0;
  while (i < rest.size() && (is_ascii_alpha(rest[i]) || is_ascii_digit(rest[i]) || rest[i] == '+' ||
                             rest[i] == '-' || rest[i] == '.')) {
    ++i;
  }
  if (i >= rest.size() || rest[i] != ':') return std::unexpected(std::string("relative URL without a base"));
  for (char c : rest.substr(0, i)) url.scheme += ascii_lower(c);
  rest.remove_prefix(i + 1);
  const bool special = is_special_scheme(url.scheme);
  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

  bool has_authority = false;
  if (special) {
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    has_authority = true;
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    has_authority = true;
  }

  if (has_authority) {
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#') ++end;
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      auto colon = userinfo.find(':');
      url.username = encode_with(userinfo.substr(0, colon), in_userinfo_set);
      if (colon != std::string_view::npos) url.password = encode_with(userinfo.substr(colon + 1), in_userinfo_set);
      if (authority.empty()) return std::unexpected(std::string("empty host"));
    }
    std::string_view host_text = authority;
    std::optional<std::string_view> port_text;
    bool in_brackets = false;
    for (std::size_t k = 0; k < authority.size(); ++k) {
      if (authority[k] == '[') in_brackets = true;
      if (authority[k] == ']') in_brackets = false;
      if (authority[k] == ':' && !in_brackets) {
        host_text = authority.substr(0, k);
        port_text = authority.substr(k + 1);
        break;
      }
    }
    if (host_text.empty() && (special || port_text || !url.username.empty() || !url.password.empty())) {
      return std::unexpected(std::string("empty host"));
    }
    if (!host_text.empty()) {
      auto host = parse_host(host_text, special);
      if (!host) return std::unexpected(host.error());
      url.host = std::move(*host);
    }
    if (port_text && !port_text->empty()) {
      std::uint32_t port = 0;
      for (char c : *port_text) {
        if (!is_ascii_digit(c)) return std::unexpected(std::string("invalid port number"));
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        if (port > 65535) return std::unexpected(std::string("invalid port number"));
      }
      if (default_port(url.scheme) != port) url.port = static_cast<std::uint16_t>(port);
    }
  }

  // Path, query, fragment.
  auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  auto question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = encode_with(rest.substr(question + 1), special ? in_special_query_set : in_query_set);
    rest = rest.substr(0, question);
  }
  std::string path;
  if (special || has_authority) {
    std::vector<std::string> segments;
    std::string_view p = rest;
    if (!p.empty() && is_slash(p.front())) p.remove_prefix(1);
    if (!rest.empty() || special) {
      for (;;) {
        std::size_t k = 0;
        while (k < p.size() && !is_slash(p[k])) ++k;
        std::string seg = encode_with(p.substr(0, k), in_path_set);
        bool last = k >= p.size();
        std::string lower;
        for (char c : seg) lower += ascii_lower(c);
        if (lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") {
          if (!segments.empty()) segments.pop_back();
          if (last) segments.emplace_back();
        } else if (lower == "." || lower == "%2e") {
          if (last) segments.emplace_back();
        } else {
          segments.push_back(std::move(seg));
        }
        if (last) break;
        p.remove_prefix(k + 1);
      }
      for (auto& s : segments) path += "/" + s;
      if (path.empty()) path = "/";
    }
  } else {
    path = encode_with(rest, in_c0_control_set);
  }
  url.path = std::move(path);
  return url;
}

std::optional<std::uint16_t> Url::port_or_known_default() const {
  if (port) return port;
  return default_port(scheme);
}

std::string Url::to_string() const {
  std::string out = scheme + ":";
  if (!host.empty() || is_special_scheme(scheme)) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host;
    if (port) out += fmt::format(":{}", *port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::redacted() const {
  std::string out = scheme + "://" + host;
  if (port) out += fmt::format(":{}", *port);
  out += path;
  if (query) {
    out += "?";
    std::string_view q = *query;
    bool first = true;
    for (;;) {
      auto amp = q.find('&');
      std::string_view pair = q.substr(0, amp);
      if (!first) out += "&";
      first = false;
      auto eq = pair.find('=');
      out += pair.substr(0, eq);
      if (eq != std::string_view::npos) out += "=***";
      if (amp == std::string_view::npos) break;
      q.remove_prefix(amp + 1);
    }
  }
  return out;
}

bool is_valid_server_name(std::string_view text) {
  std::string s(text);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  std::array<unsigned char, 16> buf{};
  if (inet_pton(AF_INET, s.c_str(), buf.data()) == 1 || inet_pton(AF_INET6, s.c_str(), buf.data()) == 1) return true;
  std::string_view name = text;
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  for (auto label : split_dots(name)) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '-' && c != '_') return false;
    }
  }
  return true;
}

std::string redact_url_text(std::string_view text) {
  if (auto url = parse_url(text)) return url->redacted();
  std::string out(text);
  if (auto at = out.find('@'); at != std::string::npos) {
    auto start = out.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    if (start <= at) out.erase(start, at + 1 - start);
  }
  if (auto q = out.find('?'); q != std::string::npos) out.erase(q + 1) += "***";
  return out;
}

}  // namespace qv::net
