// What the HTTP client reports for a failed request: the error with its
// chain of causes (each possibly an operating-system I/O error), and the one
// rule that sorts such an error into a failure class callers branch on.
//
//   if (out.error && failure_kind(*out.error) == RequestFailureKind::Timeout) retry();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::net {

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

// Proxy: the configured proxy refused or broke the way to the target (a
// CONNECT answered with another status than 2xx, a SOCKS refusal); such an
// error is also a connect failure.
enum class ClientErrorCategory : std::uint8_t { Builder, Request, Redirect, Status, Body, Decode, Upgrade, Proxy };

// What the HTTP client reports for a failed request.
struct ClientError {
  std::string text;
  ClientErrorCategory category = ClientErrorCategory::Request;
  bool is_timeout = false;
  bool is_connect = false;
  std::uint16_t status = 0;  // for the Status category; the proxy's answer for Proxy (0: none)
  std::optional<std::string> url;
  std::vector<ErrorCause> causes;
};

// The class of a failed request: a time-out anywhere in the chain first
// (an I/O cause "TimedOut" counts), then a connect failure, then by category
// (Request, Body, Decode; everything else Other). Never HttpStatus.
RequestFailureKind failure_kind(const ClientError& error);

}  // namespace qv::net
