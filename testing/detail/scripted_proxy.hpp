// What both test proxies offer a test: their port, routes to local servers,
// scripted faults and the requests they recorded. The state behind it lives
// in proxy_tunnel.hpp (Asio stays out of the public headers).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::testing::detail {

template <class Request, class Fault>
struct ProxyState;

template <class Request, class Fault>
class ScriptedProxy {
 public:
  ScriptedProxy(const ScriptedProxy&) = delete;
  ScriptedProxy& operator=(const ScriptedProxy&) = delete;

  std::uint16_t port() const;

  // Sends connections for host:port to 127.0.0.1:local_port.
  void route(const std::string& host, std::uint16_t port, std::uint16_t local_port);
  // The next connection (each call scripts one more) gets `fault`.
  void fail_next(Fault fault);
  // Every connection without a one-shot fault gets `fault` (nullopt: none).
  void fail_all(std::optional<Fault> fault);

  // What clients asked for, recorded before the proxy's final answer.
  std::vector<Request> requests() const;
  bool wait_requests(std::size_t n, std::chrono::milliseconds timeout) const;

  // Closes the listener and every connection, and joins the proxy's thread.
  void stop();

 protected:
  ScriptedProxy();
  ~ScriptedProxy();
  std::unique_ptr<ProxyState<Request, Fault>> state_;
};

}  // namespace qv::testing::detail
