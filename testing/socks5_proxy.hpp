// A SOCKS5 proxy (RFC 1928, with RFC 1929 user/password authentication) on
// 127.0.0.1 (port 0) for tests. It records what each client sent (offered
// methods, credentials, command, address type and address), can require
// credentials, answers with scripted faults, and otherwise connects to the
// target and relays bytes both ways.
//
// Targets: a name routed with route(), a loopback address, or "localhost".
// Other addresses get reply 0x02 (not allowed), unknown names 0x04 (host
// unreachable): the proxy never reaches beyond this machine.
//
//   Socks5Proxy proxy;
//   // curl: CURLOPT_PROXY = proxy.url("socks5h")
//   ASSERT_TRUE(proxy.wait_requests(1, 5s));
//   EXPECT_EQ(proxy.requests()[0].address_type, Socks5Request::kDomainName);
//   proxy.fail_next(Socks5Fault::reply_code(0x05));  // next CONNECT: refused
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/connect_proxy.hpp"  // ProxyCredentials
#include "testing/detail/scripted_proxy.hpp"

namespace qv::testing {

struct Socks5Request {
  static constexpr std::uint8_t kIpv4 = 0x01;
  static constexpr std::uint8_t kDomainName = 0x03;
  static constexpr std::uint8_t kIpv6 = 0x04;

  std::vector<std::uint8_t> methods;            // offered in the greeting
  std::optional<ProxyCredentials> credentials;  // from the user/password exchange
  // The request; zero when the client did not get that far.
  std::uint8_t command = 0;       // 1 CONNECT, 2 BIND, 3 UDP ASSOCIATE
  std::uint8_t address_type = 0;  // ATYP
  std::string host;               // dotted IPv4, the domain name, or IPv6 text
  std::uint16_t port = 0;
};

struct Socks5Fault {
  enum class Kind {
    CloseAfterGreeting,  // close without choosing a method
    NoAcceptableMethod,  // choose method 0xFF, then close
    AuthFailure,         // take user/password, answer status 1, close
    CloseAfterRequest,   // close without replying to the request
    SilentAfterRequest,  // never reply to the request; close once the client does
    Reply,               // reply to the request with `reply` (e.g. 0x05), close
  };
  Kind kind = Kind::Reply;
  std::uint8_t reply = 0x01;

  static Socks5Fault of(Kind kind) { return {kind, 0x01}; }
  static Socks5Fault reply_code(std::uint8_t code) { return {Kind::Reply, code}; }
};

class Socks5Proxy : public detail::ScriptedProxy<Socks5Request, Socks5Fault> {
 public:
  struct Options {
    // When set, only user/password authentication (method 0x02) with these
    // credentials is accepted. Without it, "no authentication" is chosen
    // when offered, else user/password with any credentials.
    std::optional<ProxyCredentials> credentials;
  };

  Socks5Proxy();
  explicit Socks5Proxy(Options options);
  ~Socks5Proxy();  // stop()

  // "<scheme>://127.0.0.1:<port>": "socks5" (client resolves names) or
  // "socks5h" (the proxy gets the name).
  std::string url(std::string_view scheme = "socks5h") const;

  // Inherited: port(), route(), fail_next(), fail_all(), requests() (one
  // record per connection), wait_requests(), stop() (see
  // testing/detail/scripted_proxy.hpp).

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::testing
