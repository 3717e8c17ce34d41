// The one error value of the exchange adapters, and the classified record of
// a failed HTTP request inside it: a log message with every detail, and one
// of seven fixed user texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "market/exchange.hpp"
#include "net/client_error.hpp"
#include "net/net_error.hpp"

namespace qv::market {

// "404 Not Found"; "{code} <unknown status code>" without a canonical phrase.
std::string status_text(std::uint16_t status);
std::string_view user_message_for_status(std::uint16_t status);

struct RequestErrorDetail {
  std::string message;
  std::optional<std::string> url;
  std::optional<std::string> io;
  std::optional<std::string> source_chain;
  std::uint16_t status = 0;
  net::RequestFailureKind kind = net::RequestFailureKind::Other;
};

// The URL is written without user name, password and query values.
RequestErrorDetail request_error_detail(const net::ClientError& error, std::optional<std::string_view> url);
std::string request_error_detail_line(const RequestErrorDetail& detail);

struct RequestFailure {
  std::string message;
  std::string_view user_message;
  std::uint16_t status = 0;
  net::RequestFailureKind kind = net::RequestFailureKind::Other;

  static RequestFailure from_request_error(std::string_view method, std::optional<std::string_view> url,
                                           const net::ClientError& error);
  static RequestFailure from_body_error(std::string_view method, std::optional<std::string_view> url,
                                        std::uint16_t status, std::string_view content_type,
                                        const net::ClientError& error);
  // The record from a client error alone: the detail line is the message.
  static RequestFailure from_client_error(const net::ClientError& error, std::optional<std::string_view> url);
  // A status that the request routine treats as a failure.
  static RequestFailure from_status(std::uint16_t status, std::string message);

  bool operator==(const RequestFailure&) const = default;
};

class AdapterError {
 public:
  enum class Kind : std::uint8_t { Http, Parsing, Stream, InvalidRequest, AdapterUnavailable };

  static AdapterError http(RequestFailure failure);
  static AdapterError parsing(std::string text);
  static AdapterError stream(std::string text);
  static AdapterError invalid_request(std::string text);
  static AdapterError adapter_unavailable(Venue venue, std::string text);
  // A failure of the transport is the adapters' failure of the same kind and
  // text.
  AdapterError(net::NetError error);  // NOLINT: implicit on purpose

  Kind kind() const noexcept { return kind_; }
  // The carried text (the failure's message for Http).
  const std::string& text() const noexcept { return text_; }
  const std::optional<RequestFailure>& failure() const noexcept { return failure_; }
  Venue venue() const noexcept { return venue_; }

  bool operator==(const AdapterError&) const = default;

 private:
  AdapterError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
  std::optional<RequestFailure> failure_;
  Venue venue_ = Venue::Binance;
};

// "Parsing: {}", "Stream: {}", "Invalid request: {}", "Adapter unavailable for
// {}: {}", or the failure's message.
std::string to_string(const AdapterError& error);

}  // namespace qv::market

template <>
struct fmt::formatter<qv::market::AdapterError> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const qv::market::AdapterError& e, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::market::to_string(e), ctx);
  }
};
