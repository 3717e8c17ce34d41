#include "market/adapter_error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace qv::market {
namespace {

using net::ClientError;
using net::ClientErrorCategory;
using net::ErrorCause;
using net::io_error_from_errno;
using net::IoErrorInfo;
using net::RequestFailureKind;

ClientError err(std::string text, ClientErrorCategory category = ClientErrorCategory::Request) {
  ClientError e;
  e.text = std::move(text);
  e.category = category;
  return e;
}
ErrorCause cause(std::string text, std::optional<IoErrorInfo> io = std::nullopt) {
  ErrorCause c;
  c.text = std::move(text);
  c.io = io;
  return c;
}

TEST(AdapterErrorText, EachCase) {
  EXPECT_EQ(to_string(AdapterError::parsing("x")), "Parsing: x");
  EXPECT_EQ(to_string(AdapterError::stream("x")), "Stream: x");
  EXPECT_EQ(to_string(AdapterError::invalid_request("x")), "Invalid request: x");
  EXPECT_EQ(to_string(AdapterError::adapter_unavailable(Venue::Okex, "x")), "Adapter unavailable for OKX: x");
  EXPECT_EQ(to_string(AdapterError::http(RequestFailure::from_status(404, "GET: 404"))), "GET: 404");
}

TEST(RequestFailure, StatusUserTexts) {
  struct Case {
    std::uint16_t status;
    std::string_view text;
  };
  for (auto [status, text] : {Case{429, "Rate limited. Check logs for details."},
                              Case{500, "Server error. Check logs for details."},
                              Case{599, "Server error. Check logs for details."},
                              Case{404, "Request was rejected. Check logs for details."},
                              Case{600, "Request failed. Check logs for details."},
                              Case{302, "Request failed. Check logs for details."}}) {
    EXPECT_EQ(user_message_for_status(status), text) << status;
  }
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(RequestFailure, RefusedConnectionLine) {
  ClientError e = err("error sending request for url (http://127.0.0.1:9/x?key=secret)");
  e.causes = {cause("client error (Connect)"),
              cause("tcp connect error: Connection refused (os error 111)", io_error_from_errno(ECONNREFUSED))};
  e.causes[0].is_connect = true;
  auto f = RequestFailure::from_request_error("GET", "http://user:pw@127.0.0.1:9/x?key=secret", e);
  EXPECT_EQ(f.kind, RequestFailureKind::Connect);
  EXPECT_EQ(f.user_message, "Connection failed. Check logs for details.");
  EXPECT_EQ(f.message,
            "GET: request failed | error=error sending request | kind=connect | url=http://127.0.0.1:9/x?key=*** | "
            "io_kind=ConnectionRefused | os_error=111 | source_chain=client error (Connect) <- tcp connect error: "
            "Connection refused (os error 111)");
}

TEST(RequestFailure, DetailEdgeCases) {
  // No causes: no io, no chain.
  ClientError plain = err("line one\nline two", ClientErrorCategory::Body);
  auto d = request_error_detail(plain, std::nullopt);
  EXPECT_EQ(d.message, "line one\\nline two");
  EXPECT_FALSE(d.io);
  EXPECT_FALSE(d.source_chain);
  EXPECT_EQ(request_error_detail_line(d), "error=line one\\nline two | kind=body");

  // An I/O error without an OS code; ten causes write eight and "...".
  ClientError chain = err(std::string(200, 'a'), ClientErrorCategory::Decode);
  for (int i = 0; i < 10; ++i) chain.causes.push_back(cause(fmt::format("c{}", i)));
  chain.causes[3].io = IoErrorInfo{"InvalidData", std::nullopt};
  d = request_error_detail(chain, std::nullopt);
  EXPECT_EQ(d.message, std::string(177, 'a') + "...");
  EXPECT_EQ(d.io, "io_kind=InvalidData");
  EXPECT_EQ(d.source_chain, "c0 <- c1 <- c2 <- c3 <- c4 <- c5 <- c6 <- c7 <- ...");

  // A multi-byte character across the cut is not split.
  ClientError utf = err(std::string(176, 'a') + "\xc3\xa9" + std::string(10, 'b'));
  EXPECT_EQ(request_error_detail(utf, std::nullopt).message, std::string(176, 'a') + "...");
}

TEST(RequestFailure, Classification) {
  ClientError status = err("HTTP status client error (404 Not Found)", ClientErrorCategory::Status);
  status.status = 404;
  auto f = RequestFailure::from_client_error(status, std::nullopt);
  EXPECT_EQ(f.kind, RequestFailureKind::Other);
  EXPECT_EQ(f.status, 404);
  EXPECT_EQ(f.user_message, "Request failed. Check logs for details.");
  EXPECT_NE(f.message.find("status=404 Not Found"), std::string::npos);

  ClientError both = err("t");
  both.is_connect = true;
  both.causes = {cause("x", io_error_from_errno(ETIMEDOUT))};
  EXPECT_EQ(RequestFailure::from_client_error(both, std::nullopt).kind, RequestFailureKind::Timeout);

  auto body = RequestFailure::from_body_error("POST", std::nullopt, 200, "application/json",
                                              err("eof", ClientErrorCategory::Body));
  EXPECT_EQ(body.message, "POST: failed reading response body | status=200 OK | content-type=application/json | "
                          "error=eof | kind=body");
  EXPECT_EQ(body.user_message, "Invalid server response. Check logs for details.");
  EXPECT_EQ(body.status, 0);
}

}  // namespace
}  // namespace qv::market
