// Peers from outside the project, for the peer tests and the transport
// benchmark: squid (HTTP CONNECT proxy), danted (SOCKS5) and a Node.js
// websocket/HTTPS server (npm `ws`, testing/node/ws_peer.js). Each runs as a
// child process on free loopback ports with its configuration in a folder of
// the caller's, and is stopped (and waited for) when its object goes away.
// Nothing here touches a system service or the machine's accounts.
//
//   TempDir dir;
//   if (auto why = Squid::unavailable()) GTEST_SKIP() << *why;
//   Squid squid(dir.path(), {"alice", "secret"});
//   Proxy open{ProxyScheme::Http, "127.0.0.1", squid.open_port(), std::nullopt};
//
//   NodeWsPeer node(dir.path(), ca.issue());
//   connect(..., fmt::format("wss://localhost:{}/echo", node.ports().wss), ...);
//   EXPECT_TRUE(node.wait_line("close /echo 1000"));
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_ca.hpp"

namespace qv::testing {

// A loopback port that was free a moment ago (bound to port 0, then closed).
std::uint16_t free_loopback_port();
// Whether something accepts TCP connections on 127.0.0.1:port within `limit`.
bool wait_listening(std::uint16_t port, std::chrono::milliseconds limit);

// A child process whose standard output is collected line by line (standard
// error goes to a file when one is given, else to ours).
class ChildProcess {
 public:
  // Starts `argv` (argv[0] a path) with `extra_env` ("NAME=value") added to
  // our environment. Throws std::runtime_error when it cannot start.
  explicit ChildProcess(std::vector<std::string> argv, std::vector<std::string> extra_env = {},
                        std::optional<std::filesystem::path> stderr_file = std::nullopt);
  ~ChildProcess();  // stop()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const;
  // Waits (at most `limit`) for an output line containing `needle`; the
  // line, or nullopt.
  std::optional<std::string> wait_line(std::string_view needle,
                                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Whether the process has ended (reaping it if so).
  bool exited();
  // SIGTERM, then SIGKILL after `grace`; waits for the process. Idempotent.
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A program on PATH or in the usual system folders (sbin included).
std::optional<std::filesystem::path> find_program(std::string_view name);

struct PeerCredentials {
  std::string user;
  std::string password;
};

// squid with three HTTP ports: open, Basic authentication (`credentials`),
// and one that allows CONNECT to port 443 only (the common rule).
class Squid {
 public:
  // Why squid cannot run here (not installed), or nullopt.
  static std::optional<std::string> unavailable();
  Squid(const std::filesystem::path& folder, PeerCredentials credentials);
  ~Squid();

  std::uint16_t open_port() const { return open_; }
  std::uint16_t auth_port() const { return auth_; }
  std::uint16_t only_443_port() const { return only_443_; }

 private:
  std::uint16_t open_ = 0, auth_ = 0, only_443_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

// danted (SOCKS5) without authentication, or with the user-name method,
// which checks a local account of the machine.
class Danted {
 public:
  static std::optional<std::string> unavailable();
  // The account for the user-name method: QV_PEERS_SOCKS_USER and
  // QV_PEERS_SOCKS_PASSWORD name an existing local account made for the
  // test; nullopt (with the reason in `why`) when there is none.
  static std::optional<PeerCredentials> test_account(std::string* why);
  Danted(const std::filesystem::path& folder, bool user_name_method);
  ~Danted();

  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

// The Node.js peer (see testing/node/ws_peer.js for its paths and lines).
class NodeWsPeer {
 public:
  struct Ports {
    std::uint16_t wss = 0, ws = 0, silent = 0, reset = 0, junk = 0;
  };
  static std::optional<std::string> unavailable();
  NodeWsPeer(const std::filesystem::path& folder, const IssuedCert& cert);
  ~NodeWsPeer();

  const Ports& ports() const { return ports_; }
  // Waits for an event line of the peer ("close /echo 1000 ...").
  std::optional<std::string> wait_line(std::string_view needle,
                                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Ends the peer at once (SIGKILL), as a crashed server would.
  void kill();

 private:
  Ports ports_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace qv::testing
