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

namespace qv::market {

enum class RequestFailureKind : std::uint8_t { Timeout, Connect, Decode, Body, Request, Other, HttpStatus };

// "timeout", "connect", "decode", "body", "request", "other"; "" for HttpStatus.
std::string_view to_string(RequestFailureKind kind);

// An input/output error found among an error's causes.
struct IoErrorInfo {
  std::string_view kind;  // a category name such as "ConnectionRefused"
  std::optional<int> os_error;
};

// The category name of an operating-system error number ("Uncategorized"
// for numbers without one).
std::string_view io_kind_name(int os_error);
IoErrorInfo io_error_from_errno(int os_error);

// One cause of a client error, from the direct cause outward.
struct ErrorCause {
  std::string text;
  std::optional<IoErrorInfo> io;
  bool is_timeout = false;  // the client's or the protocol library's time-out marker
  bool is_connect = false;  // a failure to establish the connection
};

enum class ClientErrorCategory : std::uint8_t { Builder, Request, Redirect, Status, Body, Decode, Upgrade };

// What the HTTP client reports for a failed request.
struct ClientError {
  std::string text;
  ClientErrorCategory category = ClientErrorCategory::Request;
  bool is_timeout = false;
  bool is_connect = false;
  std::uint16_t status = 0;  // for the Status category
  std::optional<std::string> url;
  std::vector<ErrorCause> causes;
};

// "404 Not Found"; "{code} <unknown status code>" without a canonical phrase.
std::string status_text(std::uint16_t status);
std::string_view user_message_for_status(std::uint16_t status);

struct RequestErrorDetail {
  std::string message;
  std::optional<std::string> url;
  std::optional<std::string> io;
  std::optional<std::string> source_chain;
  std::uint16_t status = 0;
  RequestFailureKind kind = RequestFailureKind::Other;
};

// The URL is written without user name, password and query values.
RequestErrorDetail request_error_detail(const ClientError& error, std::optional<std::string_view> url);
std::string request_error_detail_line(const RequestErrorDetail& detail);

struct RequestFailure {
  std::string message;
  std::string_view user_message;
  std::uint16_t status = 0;
  RequestFailureKind kind = RequestFailureKind::Other;

  static RequestFailure from_request_error(std::string_view method, std::optional<std::string_view> url,
                                           const ClientError& error);
  static RequestFailure from_body_error(std::string_view method, std::optional<std::string_view> url,
                                        std::uint16_t status, std::string_view content_type,
                                        const ClientError& error);
  // The record from a client error alone: the detail line is the message.
  static RequestFailure from_client_error(const ClientError& error, std::optional<std::string_view> url);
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
