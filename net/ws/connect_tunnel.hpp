// The bytes of an HTTP CONNECT exchange with a proxy, without any I/O: the
// request, and the reader of the proxy's answer head (read in pieces of at
// most 512 bytes, held to 16 KiB).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.hpp"

namespace qv::net {

// "CONNECT {a} HTTP/1.1\r\nHost: {a}\r\nProxy-Connection: keep-alive\r\n",
// "Proxy-Authorization: {}\r\n" when given, then "\r\n". The result holds the
// credentials: it is a SecretString.
SecretString build_connect_request(std::string_view host, std::uint16_t port,
                                   const std::optional<SecretString>& authorization);

class ConnectResponseReader {
 public:
  static constexpr std::size_t kReadSize = 512;
  static constexpr std::size_t kMaxHead = 16384;

  enum class Progress { NeedMore, Complete, TooLarge };

  ConnectResponseReader() { buffer_.reserve(1024); }

  // Appends one read; the whole buffer is searched for the empty line before
  // the size is checked.
  Progress feed(std::string_view bytes);

  // After Complete: success for status 200, otherwise the failure text
  // ("Proxy CONNECT failed: {}" with "(proxy auth required)" or "(status={})").
  std::expected<void, std::string> result() const;

 private:
  std::string buffer_;
};

// The status line of a head ("<no status line>" when there is none) and its
// code, the second word read as an unsigned 16-bit number.
std::string connect_status_line(std::string_view head);
std::optional<std::uint16_t> connect_status_code(std::string_view status_line);

}  // namespace qv::net
