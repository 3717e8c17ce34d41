// The one HTTP client of the program (libcurl underneath), under the venues'
// REST road and the account calls: HTTP/1.1 and 2, TLS, compressed bodies,
// http/https/socks5/socks5h proxies with credentials, connection reuse. One
// client is shared by every venue worker through a shared_ptr; requests are
// blocking and may run on several threads at once.
//
//   auto client = HttpClient::create({.timeout = 30s, .proxy = settings.proxy});
//   auto out = client->send({.url = url}, [&](const ResponseHead& head) {
//     return head.status == 429 ? HeadDecision::Drop : HeadDecision::ReadBody;
//   });
//
// Large bodies (archive files) go through `stream`, which hands the body over
// piece by piece as it arrives instead of keeping it in memory:
//
//   auto out = client->stream({.url = url}, on_head, [&](std::string_view bytes) {
//     return write_all(fd, bytes);  // false ends the transfer (Outcome::stopped)
//   });
//
// A proxy that cannot be applied never turns into a direct connection: the
// client then fails every request with a connect-class proxy error. The
// configured proxy is the only one (the environment's proxies are ignored),
// and a refusal by the proxy is a Proxy-category error with its status.
// Server certificates are checked against the system's store (see
// net/tls/trust_store.hpp), as the websockets do.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/client_error.hpp"
#include "net/proxy.hpp"
#include "net/tls/trust_store.hpp"

namespace qv::net::http {

// Largest response body a request reads; beyond it the request fails with a
// body-class error.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;
// Largest body a streamed transfer hands over.
inline constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{4} << 30;

struct HttpClientOptions {
  std::chrono::milliseconds timeout{30'000};  // whole request; 0: none
  std::chrono::milliseconds connect_timeout{0};  // 0: the library's default
  std::chrono::seconds max_idle_age{0};          // idle connections kept; 0: the library's default
  std::optional<net::Proxy> proxy{};
  std::string ca_file{};  // an extra trust anchor file (tests); empty: the system's
  std::size_t max_body_bytes = kMaxBodyBytes;
  std::uint64_t max_stream_bytes = kMaxStreamBytes;  // `stream` bodies
  // Kept for callers that say so explicitly: the proxies of the environment
  // (http_proxy, no_proxy...) are always ignored; `proxy` is the only one.
  bool ignore_system_proxy = true;
  bool follow_redirects = true;
  std::string user_agent{};  // empty: none sent
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::optional<std::string> json_body{};  // sent with "Content-Type: application/json"
};

struct ResponseHead {
  std::uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers{};  // of the final response

  // The first header of that name (ASCII case-insensitive), value as received.
  std::optional<std::string_view> header(std::string_view name) const;
};

enum class HeadDecision : std::uint8_t { ReadBody, Drop };

struct Outcome {
  std::optional<ResponseHead> head;  // set once a final response head arrived
  std::string body;                  // raw bytes (decompressed); empty for `stream`
  // The failure: before `head` a send error, after it a body error.
  std::optional<ClientError> error;
  bool dropped = false;  // the head callback chose Drop; no body was read
  bool stopped = false;  // `stream`: the body callback returned false
};

class HttpClient {
 public:
  using OnHead = std::function<HeadDecision(const ResponseHead&)>;
  // Takes the next piece of a streamed body; false stops the transfer.
  using OnBody = std::function<bool(std::string_view)>;

  // Never fails: a proxy the client refuses gives a client whose requests
  // fail (see the top of this file).
  static std::shared_ptr<HttpClient> create(HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and waits for the head; `on_head` (optional) runs once
  // with the final response head before any body byte is kept. Thread-safe.
  Outcome send(const Request& request, const OnHead& on_head = {}) const;
  // As `send`, but each piece of the body goes to `on_body` as it arrives
  // (after `on_head` chose ReadBody), up to `max_stream_bytes` in all. The
  // whole-request time-out applies as a stall limit here: the transfer fails
  // when no byte came for that long, however long the whole body takes.
  Outcome stream(const Request& request, const OnHead& on_head, const OnBody& on_body) const;

  const HttpClientOptions& options() const noexcept { return options_; }
  // The reason the configured proxy was refused, if it was.
  const std::optional<std::string>& proxy_refused() const noexcept { return proxy_refused_; }

 private:
  explicit HttpClient(HttpClientOptions options);
  Outcome perform(const Request& request, const OnHead& on_head, const OnBody* on_body) const;
  struct Pool;
  HttpClientOptions options_;
  std::optional<std::string> proxy_refused_;
  std::optional<TrustPaths> trust_;  // the system's roots; nullopt: the built-in ones
  std::unique_ptr<Pool> pool_;
};

// The one table from the client's result codes to the error classes: a send
// error before the head (`after_head` false) or a body error after it.
ClientError client_error_from_curl(int curl_code, bool after_head, std::string_view detail,
                                   std::optional<std::string_view> url);

}  // namespace qv::net::http
