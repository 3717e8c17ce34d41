// The failure of a connection of the transport layer (the route through a
// proxy, TLS, the websocket upgrade): a kind the caller can branch on and the
// text. The texts are those the exchange adapters show for such a failure.
//
//   auto ws = co_await connect_websocket(clock, host, url, {}, proxy);
//   if (!ws && ws.error().kind() == NetError::Kind::InvalidRequest) give_up(to_string(ws.error()));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace qv::net {

class NetError {
 public:
  enum class Kind : std::uint8_t {
    Parsing,         // a name the TLS layer cannot use
    Stream,          // the connection failed or timed out on the way
    InvalidRequest,  // the URL or its headers cannot be used
  };

  static NetError parsing(std::string text) { return {Kind::Parsing, std::move(text)}; }
  static NetError stream(std::string text) { return {Kind::Stream, std::move(text)}; }
  static NetError invalid_request(std::string text) { return {Kind::InvalidRequest, std::move(text)}; }

  Kind kind() const noexcept { return kind_; }
  const std::string& text() const noexcept { return text_; }

  bool operator==(const NetError&) const = default;

 private:
  NetError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// "Parsing: {}", "Stream: {}", "Invalid request: {}".
std::string to_string(const NetError& error);

}  // namespace qv::net

template <>
struct fmt::formatter<qv::net::NetError> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const qv::net::NetError& e, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::net::to_string(e), ctx);
  }
};
