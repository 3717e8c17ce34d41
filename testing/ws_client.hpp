// A websocket test client (Beast) with its own thread, for tests that need
// the client end: it connects to ws:// or wss:// URLs on this machine and
// hands back a WsPeer.
//
//   auto peer = ws_connect(server.url("/ws"), {.ca_file = ca.cert_file()});
//   ASSERT_TRUE(peer) << peer.error().message;
//   (*peer)->send_text("hello");
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "testing/http_message.hpp"
#include "testing/ws_peer.hpp"

namespace qv::testing {

struct WsClientOptions {
  std::filesystem::path ca_file;  // wss: the CA to trust (empty: the system's store)
  Headers headers;                // added to the upgrade request
  std::chrono::milliseconds timeout{5000};
};

struct WsConnectError {
  std::string message;
  int status = 0;  // the HTTP status when the server answered the upgrade with one
  std::string body;
};

// Hosts: IP addresses and "localhost" (nothing is looked up in DNS).
std::expected<std::unique_ptr<WsPeer>, WsConnectError> ws_connect(std::string_view url,
                                                                  const WsClientOptions& options = {});

}  // namespace qv::testing
