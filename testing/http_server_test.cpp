// HttpServer and TestCa, checked with libcurl as the client.
#include "testing/http_server.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/curl_fetch.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"

namespace qv::testing {
namespace {

using namespace std::chrono_literals;

TEST(HttpServer, AnswersFromQueueThenHandlerThenNotFound) {
  HttpServer server;
  server.enqueue("/api/v3/order", HttpResponse::json(429, R"({"code":-1003})")
                                      .with_header("Retry-After", "7")
                                      .with_header("X-MBX-USED-WEIGHT-1M", "1200"));
  server.enqueue("/api/v3/order", HttpResponse::html(418, "<html>banned</html>"));

  CurlResult first = curl_fetch(server.url("/api/v3/order"));
  ASSERT_EQ(first.code, CURLE_OK) << first.error;
  EXPECT_EQ(first.status, 429);
  EXPECT_EQ(first.body, R"({"code":-1003})");
  EXPECT_EQ(find_header(first.headers, "retry-after"), "7");
  EXPECT_EQ(find_header(first.headers, "X-MBX-USED-WEIGHT-1M"), "1200");
  EXPECT_EQ(find_header(first.headers, "Content-Type"), "application/json");

  CurlResult second = curl_fetch(server.url("/api/v3/order"));
  EXPECT_EQ(second.status, 418);
  EXPECT_EQ(second.body, "<html>banned</html>");

  EXPECT_EQ(curl_fetch(server.url("/api/v3/order")).status, 404);  // queue empty, no handler

  server.set_handler([](const HttpRequest& req) {
    return HttpResponse::text(200, req.method + " " + req.path());
  });
  CurlResult handled = curl_fetch(server.url("/api/v3/order?symbol=BTCUSDT"));
  EXPECT_EQ(handled.status, 200);
  EXPECT_EQ(handled.body, "GET /api/v3/order");
  EXPECT_EQ(server.requests().size(), 4u);
}

TEST(HttpServer, RecordsMethodTargetHeadersAndBody) {
  HttpServer server;
  server.set_handler([](const HttpRequest&) { return HttpResponse::json(200, "{}"); });
  CurlOptions post;
  post.method = "POST";
  post.body = "symbol=BTCUSDT&side=BUY";
  post.headers = {"X-MBX-APIKEY: key-1", "Content-Type: application/x-www-form-urlencoded"};
  ASSERT_EQ(curl_fetch(server.url("/api/v3/order?recvWindow=5000"), post).status, 200);

  ASSERT_TRUE(server.wait_requests(1, 5s));
  const HttpRequest req = server.requests().at(0);
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/api/v3/order?recvWindow=5000");
  EXPECT_EQ(req.path(), "/api/v3/order");
  EXPECT_EQ(req.header("x-mbx-apikey"), "key-1");
  EXPECT_EQ(req.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(req.body, "symbol=BTCUSDT&side=BUY");
}

TEST(HttpServer, LargeBodyWithExpectContinueIsRead) {
  HttpServer server;
  server.set_handler([](const HttpRequest& req) {
    return HttpResponse::text(200, std::to_string(req.body.size()));
  });
  CurlOptions post;
  post.method = "POST";
  post.body = std::string(3 * 1024 * 1024, 'x');  // curl asks "Expect: 100-continue" for this
  CurlResult r = curl_fetch(server.url("/upload"), post);
  ASSERT_EQ(r.code, CURLE_OK) << r.error;
  EXPECT_EQ(r.body, std::to_string(post.body.size()));
  EXPECT_EQ(server.requests().at(0).header("Expect"), "100-continue");
}

TEST(HttpServer, FollowedRedirectIsRecordedTwice) {
  HttpServer server;
  server.enqueue("/old", HttpResponse::redirect(302, "/new"));
  server.enqueue("/new", HttpResponse::text(200, "moved here"));
  CurlOptions follow;
  follow.follow_redirects = true;
  CurlResult r = curl_fetch(server.url("/old"), follow);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "moved here");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].target, "/new");
}

TEST(HttpServer, BodyFramingsReachTheClientIntact) {
  const std::string text = R"([[1700000000000,"42000.1","42010.0","41990.5","42005.2","12.5"]])";
  const std::vector<BodyPart> parts = {
      {0ms, text.substr(0, 10)}, {20ms, text.substr(10, 30)}, {0ms, ""}, {5ms, text.substr(40)}};
  struct Case {
    const char* name;
    HttpResponse response;
    const char* content_encoding;
  };
  HttpResponse chunked;
  chunked.parts = parts;
  chunked.chunked = true;
  HttpResponse gzip = HttpResponse::json(200, text);
  gzip.gzip = true;
  HttpResponse gzip_chunked = chunked;
  gzip_chunked.gzip = true;
  HttpResponse slow_length;
  slow_length.parts = parts;
  const Case cases[] = {
      {"content-length", HttpResponse::json(200, text), nullptr},
      {"parts with content-length", slow_length, nullptr},
      {"chunked parts", chunked, nullptr},
      {"gzip", gzip, "gzip"},
      {"gzip in chunked parts", gzip_chunked, "gzip"},
  };
  HttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.enqueue("/klines", c.response);
    CurlOptions o;
    o.accept_gzip = true;
    CurlResult r = curl_fetch(server.url("/klines"), o);
    ASSERT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(r.body, text);
    EXPECT_EQ(find_header(r.headers, "Content-Encoding"),
              c.content_encoding ? std::optional<std::string>(c.content_encoding) : std::nullopt);
  }
}

TEST(HttpServer, GzipBodyIsCompressedOnTheWire) {
  HttpServer server;
  HttpResponse gzip = HttpResponse::text(200, std::string(5000, 'a'));
  gzip.gzip = true;
  server.enqueue("/", gzip);
  CurlResult raw = curl_fetch(server.url("/"));  // no decoding asked for
  ASSERT_EQ(raw.code, CURLE_OK);
  EXPECT_LT(raw.body.size(), 200u);
  EXPECT_EQ(raw.body.substr(0, 2), "\x1f\x8b");
}

TEST(HttpServer, DelaysSlowTheResponseDown) {
  HttpServer server;
  HttpResponse slow;
  slow.parts = {{0ms, "first "}, {300ms, "second"}};
  server.enqueue("/slow", slow);
  CurlResult r = curl_fetch(server.url("/slow"));
  ASSERT_EQ(r.code, CURLE_OK) << r.error;
  EXPECT_EQ(r.body, "first second");
  EXPECT_GE(r.total_s - r.start_transfer_s, 0.25);

  // A stalled body runs into the client's timeout; stopping the server then
  // does not wait for the stall.
  HttpResponse stalled;
  stalled.parts = {{0ms, "x"}, {std::chrono::minutes(10), "never"}};
  server.enqueue("/stall", stalled);
  CurlOptions quick;
  quick.timeout_ms = 300;
  EXPECT_EQ(curl_fetch(server.url("/stall"), quick).code, CURLE_OPERATION_TIMEDOUT);
  server.stop();
}

TEST(HttpServer, ConnectionFaultsShowAsClientErrors) {
  struct Case {
    const char* name;
    HttpResponse response;
    CURLcode expected;
  };
  HttpResponse truncated = HttpResponse::text(200, "0123456789");
  truncated.content_length = 100;
  HttpResponse late_hangup = HttpResponse::disconnect();
  late_hangup.delay = 50ms;
  const Case cases[] = {
      {"no answer", HttpResponse::disconnect(), CURLE_GOT_NOTHING},
      {"no answer after a delay", late_hangup, CURLE_GOT_NOTHING},
      {"body shorter than declared", truncated, CURLE_PARTIAL_FILE},
  };
  HttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.enqueue("/", c.response);
    EXPECT_EQ(curl_fetch(server.url("/")).code, c.expected);
  }
}

TEST(HttpServer, KeepAliveReusesTheConnectionUntilClose) {
  HttpServer server;
  server.set_handler([](const HttpRequest&) { return HttpResponse::text(200, "ok"); });
  CurlSession session;
  EXPECT_EQ(session.fetch(server.url("/a")).status, 200);
  EXPECT_EQ(session.fetch(server.url("/b")).status, 200);
  EXPECT_EQ(server.connections(), 1u);

  HttpResponse closing = HttpResponse::text(200, "bye");
  closing.close = true;
  server.enqueue("/c", closing);
  EXPECT_EQ(session.fetch(server.url("/c")).status, 200);
  EXPECT_EQ(session.fetch(server.url("/d")).status, 200);
  EXPECT_EQ(server.connections(), 2u);
}

TEST(HttpsServer, ClientVerifiesCertificatesFromTheTestCa) {
  TempDir dir;
  TestCa ca(dir.path());
  TestCa stranger(dir.path(), "stranger");
  CertRequest expired;
  expired.not_before = -std::chrono::hours(48);
  expired.not_after = -std::chrono::hours(24);
  CertRequest other_host;
  other_host.common_name = "other.test";
  other_host.dns_names = {"other.test"};
  other_host.ip_addresses = {};

  struct Case {
    const char* name;
    IssuedCert cert;
    const char* host;
    CURLcode expected;
  };
  const Case cases[] = {
      {"trusted, by address", ca.issue(), "127.0.0.1", CURLE_OK},
      {"trusted, by name", ca.issue(), "localhost", CURLE_OK},
      {"untrusted issuer", stranger.issue(), "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION},
      {"expired", ca.issue(expired, "expired"), "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION},
      {"wrong host", ca.issue(other_host, "other"), "localhost", CURLE_PEER_FAILED_VERIFICATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.tls = c.cert});
    server.set_handler([](const HttpRequest&) { return HttpResponse::text(200, "secure"); });
    CurlOptions o;
    o.ca_file = ca.cert_file();
    CurlResult r = curl_fetch(server.url("/", c.host), o);
    EXPECT_EQ(r.code, c.expected) << r.error;
    if (c.expected == CURLE_OK) {
      EXPECT_EQ(r.body, "secure");
    }
  }
}

}  // namespace
}  // namespace qv::testing
