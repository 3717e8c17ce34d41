#include "net/client_error.hpp"
#include "net/net_error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace qv::net {
namespace {

// A time-out anywhere wins over a connect failure, which wins over the
// category; an I/O cause "TimedOut" is a time-out too.
TEST(ClientError, FailureKind) {
  struct Case {
    const char* name;
    ClientErrorCategory category;
    bool timeout;
    bool connect;
    std::optional<int> cause_errno;
    bool cause_connect;
    RequestFailureKind kind;
  } cases[] = {
      {"request", ClientErrorCategory::Request, false, false, std::nullopt, false, RequestFailureKind::Request},
      {"body", ClientErrorCategory::Body, false, false, std::nullopt, false, RequestFailureKind::Body},
      {"decode", ClientErrorCategory::Decode, false, false, std::nullopt, false, RequestFailureKind::Decode},
      {"status", ClientErrorCategory::Status, false, false, std::nullopt, false, RequestFailureKind::Other},
      {"redirect", ClientErrorCategory::Redirect, false, false, std::nullopt, false, RequestFailureKind::Other},
      {"connect flag", ClientErrorCategory::Body, false, true, std::nullopt, false, RequestFailureKind::Connect},
      {"connect cause", ClientErrorCategory::Body, false, false, ECONNREFUSED, true, RequestFailureKind::Connect},
      {"timeout over connect", ClientErrorCategory::Request, true, true, std::nullopt, false,
       RequestFailureKind::Timeout},
      {"timed-out cause", ClientErrorCategory::Decode, false, true, ETIMEDOUT, false, RequestFailureKind::Timeout},
      {"other io cause", ClientErrorCategory::Decode, false, false, ECONNRESET, false, RequestFailureKind::Decode},
  };
  for (const auto& c : cases) {
    ClientError e{.text = "x", .category = c.category, .is_timeout = c.timeout, .is_connect = c.connect};
    if (c.cause_errno || c.cause_connect) {
      ErrorCause cause{.text = "cause", .is_connect = c.cause_connect};
      if (c.cause_errno) cause.io = io_error_from_errno(*c.cause_errno);
      e.causes.push_back(cause);
    }
    EXPECT_EQ(failure_kind(e), c.kind) << c.name;
  }
  EXPECT_EQ(to_string(RequestFailureKind::Timeout), "timeout");
  EXPECT_EQ(to_string(RequestFailureKind::HttpStatus), "");
  EXPECT_EQ(io_kind_name(ECONNREFUSED), "ConnectionRefused");
  EXPECT_EQ(io_kind_name(EPERM), "PermissionDenied");
  EXPECT_EQ(io_kind_name(-1), "Uncategorized");
}

TEST(NetError, Texts) {
  EXPECT_EQ(to_string(NetError::parsing("invalid dnsname")), "Parsing: invalid dnsname");
  EXPECT_EQ(to_string(NetError::stream("Connection closed")), "Stream: Connection closed");
  EXPECT_EQ(to_string(NetError::invalid_request("Missing host in websocket URL")),
            "Invalid request: Missing host in websocket URL");
  EXPECT_EQ(fmt::format("{}", NetError::stream("x")), "Stream: x");
  EXPECT_EQ(NetError::invalid_request("x").kind(), NetError::Kind::InvalidRequest);
}

}  // namespace
}  // namespace qv::net
