#include "net/ws/socks5.hpp"

#include <fmt/format.h>

namespace qv::net::socks5 {

std::string greeting(bool with_credentials) {
  std::string out{static_cast<char>(kVersion), 1};
  out += static_cast<char>(with_credentials ? kUserPassword : kNoAuth);
  return out;
}

std::expected<std::uint8_t, std::string> check_method(std::array<std::uint8_t, 2> reply, bool with_credentials) {
  if (reply[0] != kVersion) return std::unexpected(std::string("invalid response version"));
  if (reply[1] == 0xFF) return std::unexpected(std::string("no acceptable auth methods"));
  if (reply[1] != (with_credentials ? kUserPassword : kNoAuth)) {
    return std::unexpected(fmt::format("unknown auth method: {}", reply[1]));
  }
  return reply[1];
}

std::expected<std::string, std::string> auth_request(std::string_view username, std::string_view password) {
  if (username.empty() || username.size() > 255) return std::unexpected(std::string("invalid auth username"));
  if (password.empty() || password.size() > 255) return std::unexpected(std::string("invalid auth password"));
  std::string out{0x01, static_cast<char>(username.size())};
  out += username;
  out += static_cast<char>(password.size());
  out += password;
  return out;
}

std::expected<void, std::string> check_auth_reply(std::array<std::uint8_t, 2> reply) {
  if (reply[0] != 0x01) return std::unexpected(std::string("invalid auth version"));
  if (reply[1] != 0x00) return std::unexpected(fmt::format("password auth failure, code: {}", reply[1]));
  return {};
}

std::expected<std::string, std::string> connect_request(const Address& address, std::uint16_t port) {
  std::string out{static_cast<char>(kVersion), 0x01, 0x00};
  if (const auto* v4 = std::get_if<Ipv4>(&address)) {
    out += '\x01';
    out.append(reinterpret_cast<const char*>(v4->bytes.data()), v4->bytes.size());
  } else if (const auto* v6 = std::get_if<Ipv6>(&address)) {
    out += '\x04';
    out.append(reinterpret_cast<const char*>(v6->bytes.data()), v6->bytes.size());
  } else {
    const auto& name = std::get<std::string>(address);
    if (name.empty() || name.size() > 255) return std::unexpected(std::string("invalid target domain name"));
    out += '\x03';
    out += static_cast<char>(name.size());
    out += name;
  }
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
  return out;
}

std::string reply_text(std::uint8_t code) {
  switch (code) {
    case 0x01: return "general SOCKS server failure";
    case 0x02: return "connection not allowed by ruleset";
    case 0x03: return "network unreachable";
    case 0x04: return "host unreachable";
    case 0x05: return "connection refused";
    case 0x06: return "TTL expired";
    case 0x07: return "command not supported";
    case 0x08: return "address type not supported";
    default: return fmt::format("unknown SOCKS reply code {}", code);
  }
}

std::expected<std::size_t, std::string> check_reply_head(std::array<std::uint8_t, 4> head) {
  if (head[0] != kVersion) return std::unexpected(std::string("invalid response version"));
  if (head[1] != 0x00) return std::unexpected(reply_text(head[1]));
  if (head[2] != 0x00) return std::unexpected(std::string("invalid reserved byte"));
  switch (head[3]) {
    case 0x01: return 4 + 2;
    case 0x04: return 16 + 2;
    case 0x03: return 0;
    default: return std::unexpected(std::string("unknown address type"));
  }
}

}  // namespace qv::net::socks5
