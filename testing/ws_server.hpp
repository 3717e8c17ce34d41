// A websocket server on 127.0.0.1 (port 0), ws or wss, that tests script
// connection by connection (see WsPeer). Upgrade requests are recorded,
// and an upgrade can be answered with an HTTP error instead.
//
//   WsServer server;                            // or WsServer({.tls = ca.issue()})
//   client_connects_to(server.url("/stream?streams=btcusdt@depth"));
//   std::shared_ptr<WsPeer> peer = server.accept(5s);
//   ASSERT_TRUE(peer);
//   EXPECT_EQ(peer->request().target, "/stream?streams=btcusdt@depth");
//   peer->send_text(R"({"stream":"btcusdt@depth","data":{}})");
//
//   server.reject_next(HttpResponse::text(429, "slow down"));   // next upgrade fails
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
#include "testing/ws_peer.hpp"

namespace qv::testing {

class WsServer {
 public:
  struct Options {
    std::optional<IssuedCert> tls;  // serve wss with this certificate
  };

  WsServer();
  explicit WsServer(Options options);
  ~WsServer();  // stop()
  WsServer(const WsServer&) = delete;
  WsServer& operator=(const WsServer&) = delete;

  std::uint16_t port() const;
  // "ws://127.0.0.1:<port><path>" ("wss" with TLS).
  std::string url(std::string_view path = "/", std::string_view host = "127.0.0.1") const;

  // The next accepted connection (in accept order), or nullptr after
  // `timeout`.
  std::shared_ptr<WsPeer> accept(std::chrono::milliseconds timeout);
  // Called on the server's thread for each accepted connection before
  // accept() sees it (for scripts that must act at once, e.g. on reconnects).
  void set_on_accept(std::function<void(WsPeer&)> callback);

  // The next upgrade (each call scripts one more) is answered with `response`
  // instead of being accepted.
  void reject_next(HttpResponse response);
  // Every upgrade without a one-shot answer is answered with `response`
  // (nullopt: accepted again).
  void reject_all(std::optional<HttpResponse> response);

  // Every upgrade request received, rejected ones included.
  std::vector<HttpRequest> upgrades() const;
  bool wait_upgrades(std::size_t n, std::chrono::milliseconds timeout) const;

  // Closes the listener and every connection, and joins the server's thread.
  // WsPeer objects stay valid; their actions do nothing any more.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::testing
