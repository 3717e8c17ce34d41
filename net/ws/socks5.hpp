// The bytes of a SOCKS5 client (RFC 1928, user name and password of RFC 1929),
// without any I/O.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace qv::net::socks5 {

constexpr std::uint8_t kVersion = 0x05;
constexpr std::uint8_t kNoAuth = 0x00;
constexpr std::uint8_t kUserPassword = 0x02;

// A target address resolved on this machine, or a name for the proxy.
struct Ipv4 {
  std::array<std::uint8_t, 4> bytes;
};
struct Ipv6 {
  std::array<std::uint8_t, 16> bytes;
};
using Address = std::variant<Ipv4, Ipv6, std::string>;

// The greeting: user name and password when credentials are set, else none.
std::string greeting(bool with_credentials);
// Checks the proxy's method choice against what was offered.
std::expected<std::uint8_t, std::string> check_method(std::array<std::uint8_t, 2> reply, bool with_credentials);
// The RFC 1929 request; each field must be 1 to 255 bytes.
std::expected<std::string, std::string> auth_request(std::string_view username, std::string_view password);
std::expected<void, std::string> check_auth_reply(std::array<std::uint8_t, 2> reply);
// CONNECT to `address` and `port`. A name must be 1 to 255 bytes.
std::expected<std::string, std::string> connect_request(const Address& address, std::uint16_t port);
// The first four bytes of the reply: the number of bytes still to read (the
// bound address and port; 0 for a domain name: one length byte follows, then
// that many bytes and the port), or the failure text.
std::expected<std::size_t, std::string> check_reply_head(std::array<std::uint8_t, 4> head);
// The text of a failure reply code.
std::string reply_text(std::uint8_t code);

}  // namespace qv::net::socks5
