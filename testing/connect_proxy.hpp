// An HTTP CONNECT proxy on 127.0.0.1 (port 0) for tests, plain or behind TLS
// (an "https" proxy). It records every request, can require Basic
// credentials, answers with scripted faults, and otherwise opens the tunnel
// to the target and relays bytes both ways.
//
// Targets: a name routed with route(), a loopback address, or "localhost";
// anything else gets 502 (the proxy never reaches beyond this machine).
//
//   ConnectProxy proxy({.credentials = ProxyCredentials{"alice", "s3cret"}});
//   proxy.route("api.exchange.test", 443, https_server.port());
//   // curl: CURLOPT_PROXY = proxy.url(), CURLOPT_PROXYUSERPWD = "alice:s3cret"
//   proxy.fail_next(ConnectFault::status(403));   // the next CONNECT is refused
//   ASSERT_TRUE(proxy.wait_requests(1, 5s));
//   EXPECT_EQ(proxy.requests()[0].target, "api.exchange.test:443");
//
//   ConnectProxy https_proxy({.tls = ca.issue()});   // url(): "https://127.0.0.1:<port>"
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/detail/scripted_proxy.hpp"
#include "testing/http_message.hpp"
#include "testing/test_ca.hpp"

namespace qv::testing {

struct ProxyCredentials {
  std::string user;
  std::string password;
  bool operator==(const ProxyCredentials&) const = default;
};

struct ConnectRequest {
  std::string method;  // "CONNECT" (other methods are answered 405)
  std::string target;  // "host:port" as sent
  Headers headers;
  // Decoded from a "Proxy-Authorization: Basic ..." header, when present.
  std::optional<ProxyCredentials> credentials;

  std::optional<std::string> header(std::string_view name) const {
    return find_header(headers, name);
  }
};

// A scripted answer instead of opening the tunnel.
struct ConnectFault {
  int status = 0;  // 0: close the connection without a reply
  Headers headers;
  std::string body;

  static ConnectFault status_code(int code) { return {code, {}, {}}; }
  static ConnectFault close_without_reply() { return {}; }
};

class ConnectProxy : public detail::ScriptedProxy<ConnectRequest, ConnectFault> {
 public:
  struct Options {
    // When set, requests without these Basic credentials get 407 with
    // "Proxy-Authenticate: Basic realm=\"qv-test\"".
    std::optional<ProxyCredentials> credentials = {};
    // When set, clients talk TLS with the proxy (this certificate), and the
    // CONNECT exchange and the tunnel run inside it.
    std::optional<IssuedCert> tls = {};
  };

  ConnectProxy();
  explicit ConnectProxy(Options options);
  ~ConnectProxy();  // stop()

  std::string url() const;  // "http://127.0.0.1:<port>" ("https" with TLS)

  // Inherited: port(), route(), fail_next(), fail_all(), requests(),
  // wait_requests(), stop() (see testing/detail/scripted_proxy.hpp).

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::testing
