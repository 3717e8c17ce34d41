// The websocket transport through real proxies on loopback: connect time
// (TCP, proxy, TLS, upgrade) through squid (open and with Basic
// authentication) and danted (socks5, socks5h) against a direct connect, and
// 1 MiB binary frames echoed by a Node.js `ws` server, through squid against
// direct. Needs squid, danted, node and npm `ws` (tools/setup.sh).
//
// Reported (medians of repetitions): ms per connect per route and its cost
// over direct; frames per second and the ratio squid/direct (target: at
// least 0.8).
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include "bench/bench_report.hpp"
#include "net/ws/byte_stream.hpp"
#include "net/ws/ws_connection.hpp"
#include "testing/peer_daemons.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"

namespace {

using qv::net::Proxy;
using qv::net::ProxyScheme;
using qv::net::WsConnection;
using qv::net::WsFrame;

const qv::testing::PeerCredentials kUser{"bench", "bench-password"};

struct Peers {
  std::string skip;
  qv::testing::TempDir dir;
  std::unique_ptr<qv::testing::TestCa> ca;
  std::unique_ptr<qv::testing::NodeWsPeer> node;
  std::unique_ptr<qv::testing::Squid> squid;
  std::unique_ptr<qv::testing::Danted> danted;
};

// Started by main() before the benchmarks and stopped after them.
std::unique_ptr<Peers> g_peers;

std::unique_ptr<Peers> start_peers() {
  auto made = std::make_unique<Peers>();
  for (auto why : {qv::testing::NodeWsPeer::unavailable(), qv::testing::Squid::unavailable(),
                   qv::testing::Danted::unavailable()}) {
    if (why) {
      made->skip = *why;
      return made;
    }
  }
  made->ca = std::make_unique<qv::testing::TestCa>(made->dir.path());
  ::setenv("SSL_CERT_FILE", made->ca->cert_file().c_str(), 1);  // before the first TLS use
  made->node = std::make_unique<qv::testing::NodeWsPeer>(made->dir.path(), made->ca->issue());
  made->squid = std::make_unique<qv::testing::Squid>(made->dir.path(), kUser);
  made->danted = std::make_unique<qv::testing::Danted>(made->dir.path(), false);
  return made;
}

Peers& peers() { return *g_peers; }

// One io_context on its own thread; run() waits for a coroutine's result.
class Runner {
 public:
  Runner() : work_(boost::asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
  ~Runner() {
    work_.reset();
    io_.stop();
    thread_.join();
  }
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    std::promise<T> promise;
    auto future = promise.get_future();
    boost::asio::co_spawn(
        io_,
        [](boost::asio::awaitable<T> t, std::promise<T>& p) -> boost::asio::awaitable<void> {
          p.set_value(co_await std::move(t));
        }(std::move(task), promise),
        boost::asio::detached);
    return future.get();
  }

 private:
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::thread thread_;
};

enum Route : int { kDirect, kSquidOpen, kSquidAuth, kSocks5, kSocks5h };
constexpr const char* kRouteNames[] = {"direct", "squid", "squid_auth", "socks5", "socks5h"};

std::optional<Proxy> proxy_for(int route) {
  auto& p = peers();
  switch (route) {
    case kSquidOpen: return Proxy{ProxyScheme::Http, "127.0.0.1", p.squid->open_port(), std::nullopt};
    case kSquidAuth:
      return Proxy{ProxyScheme::Http, "127.0.0.1", p.squid->auth_port(),
                   qv::net::ProxyAuth{kUser.user, qv::SecretString(kUser.password)}};
    case kSocks5: return Proxy{ProxyScheme::Socks5, "127.0.0.1", p.danted->port(), std::nullopt};
    case kSocks5h: return Proxy{ProxyScheme::Socks5h, "127.0.0.1", p.danted->port(), std::nullopt};
    default: return std::nullopt;
  }
}

qv::Task<std::expected<WsConnection, qv::net::NetError>> open(std::string path, std::optional<Proxy> proxy) {
  auto url = fmt::format("wss://localhost:{}{}", peers().node->ports().wss, path);
  co_return co_await qv::net::connect_websocket(qv::system_clock(), "localhost", std::move(url), {},
                                                std::move(proxy));
}

void BM_Connect(benchmark::State& state) {
  if (!peers().skip.empty()) return state.SkipWithError(peers().skip.c_str());
  Runner runner;
  const int route = static_cast<int>(state.range(0));
  state.SetLabel(kRouteNames[route]);
  for (auto _ : state) {
    auto ws = runner.run(open("/idle", proxy_for(route)));
    if (!ws) return state.SkipWithError(to_string(ws.error()).c_str());
    ws->close();
  }
}
BENCHMARK(BM_Connect)
    ->DenseRange(kDirect, kSocks5h)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_Frames1MiB(benchmark::State& state) {
  if (!peers().skip.empty()) return state.SkipWithError(peers().skip.c_str());
  Runner runner;
  const int route = static_cast<int>(state.range(0));
  state.SetLabel(kRouteNames[route]);
  auto ws = runner.run(open("/echo", proxy_for(route)));
  if (!ws) return state.SkipWithError(to_string(ws.error()).c_str());
  std::string frame(1 << 20, '\0');
  std::mt19937 bytes(1);
  for (auto& c : frame) c = static_cast<char>(bytes());
  for (auto _ : state) {
    // One frame out and its echo back: two 1 MiB frames through the route.
    bool ok = runner.run([](WsConnection& c, const std::string& f) -> qv::Task<bool> {
      if (!co_await c.write_frame(WsFrame::binary(f))) co_return false;
      auto back = co_await c.read_message();
      co_return back && back->payload.size() == f.size();
    }(*ws, frame));
    if (!ok) return state.SkipWithError("echo failed");
  }
  state.SetItemsProcessed(2 * state.iterations());
  state.SetBytesProcessed(2 * state.iterations() * static_cast<std::int64_t>(frame.size()));
  ws->close();
}
// Five repetitions each; the ratio compares medians (the machine may be busy).
BENCHMARK(BM_Frames1MiB)
    ->Args({kDirect})
    ->Args({kSquidOpen})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The time per iteration of the benchmark whose full name starts with
// `name` and a slash (its flags follow), or 0.
// The median of the repetitions when there are several.
double time_of(const qv::bench::TimesReporter& reporter, const std::string& name) {
  double any = 0.0;
  for (const auto& [full, t] : reporter.per_iteration) {
    if (full != name && !full.starts_with(name + "/")) continue;
    if (full.ends_with("_median")) return t;
    if (any == 0.0) any = t;
  }
  return any;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    g_peers = start_peers();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "transport_bench: the peers did not start: %s\n", e.what());
    return 1;
  }
  qv::bench::TimesReporter reporter;
  const bool ran = qv::bench::run_benchmarks(argc, argv, reporter);
  g_peers.reset();  // stops the peers
  if (!ran) return 1;
  const double direct = time_of(reporter, fmt::format("BM_Connect/{}", int(kDirect)));
  for (int route = kSquidOpen; route <= kSocks5h; ++route) {
    const double t = time_of(reporter, fmt::format("BM_Connect/{}", route));
    if (t > 0 && direct > 0) {
      std::printf("connect %-10s %.2f ms (direct %.2f ms, +%.2f ms)\n", kRouteNames[route], t, direct, t - direct);
    }
  }
  const double frames_direct = time_of(reporter, fmt::format("BM_Frames1MiB/{}", int(kDirect)));
  const double frames_squid = time_of(reporter, fmt::format("BM_Frames1MiB/{}", int(kSquidOpen)));
  if (frames_direct > 0 && frames_squid > 0) {
    std::printf("frames 1 MiB: direct %.1f/s, squid %.1f/s, ratio squid/direct = %.2fx (target >= 0.8x)\n",
                2000.0 / frames_direct, 2000.0 / frames_squid, frames_direct / frames_squid);
  }
  return 0;
}
