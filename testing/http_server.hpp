// An HTTP/1.1 server on 127.0.0.1 (port 0), plain or TLS, that tests script.
//
// Each request is answered by, in this order: the next canned response
// queued for its path, the handler, or 404. Every request is recorded
// (method, target, headers, body). Keep-alive connections are kept open;
// "Expect: 100-continue" is answered. The handler runs on the server's
// thread: it may block only as long as the test can afford.
//
//   HttpServer server;
//   server.enqueue("/api/v3/time", HttpResponse::json(429, R"({"code":-1003})")
//                                      .with_header("Retry-After", "3"));
//   server.set_handler([](const HttpRequest& req) {
//     return HttpResponse::json(200, "{}").with_header("X-MBX-USED-WEIGHT-1M", "12");
//   });
//   get(server.url("/api/v3/time"));            // 429, then 200 from the handler
//   ASSERT_TRUE(server.wait_requests(2, 5s));
//   EXPECT_EQ(server.requests()[1].header("User-Agent"), "...");
//
//   TestCa ca(dir.path());
//   HttpServer https({.tls = ca.issue()});     // https://127.0.0.1:<port>/
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/http_message.hpp"
#include "testing/test_ca.hpp"

namespace qv::testing {

class HttpServer {
 public:
  struct Options {
    std::optional<IssuedCert> tls;  // serve HTTPS with this certificate
  };
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpServer();
  explicit HttpServer(Options options);
  ~HttpServer();  // stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port><path>" ("https" with TLS); `host` may be
  // "localhost" or a routed name for certificate tests.
  std::string url(std::string_view path = "/", std::string_view host = "127.0.0.1") const;

  void set_handler(Handler handler);
  // Queues a response for the next request whose path (target without the
  // query) is `path`; several queued responses are served in order.
  void enqueue(const std::string& path, HttpResponse response);

  std::vector<HttpRequest> requests() const;
  bool wait_requests(std::size_t n, std::chrono::milliseconds timeout) const;
  // TCP connections accepted so far (keep-alive reuse shows as one).
  std::size_t connections() const;

  // Closes the listener and every connection, and joins the server's thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::testing
