// The transport against peers nobody here wrote: Debian's squid (open, Basic
// authentication, CONNECT to port 443 only), Debian's danted (SOCKS5 with and
// without a user name) and a Node.js websocket/HTTPS server (npm `ws`), each
// started on free loopback ports with its own configuration in a temporary
// folder. The test CA reaches both TLS clients the way a company CA would:
// through SSL_CERT_FILE, read from the system's trust settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include <fmt/format.h>

#include "net/http/http_client.hpp"
#include "net/ws/byte_stream.hpp"
#include "net/ws/ws_connection.hpp"
#include "testing/peer_daemons.hpp"
#include "testing/run_coro.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"

namespace qv::net {
namespace {

using namespace std::chrono_literals;
using qv::testing::CoroRunner;
using qv::testing::Danted;
using qv::testing::NodeWsPeer;
using qv::testing::Squid;

using Connected = std::expected<WsConnection, NetError>;

std::string error_text(const Connected& c) { return c ? std::string("connected") : to_string(c.error()); }

const qv::testing::PeerCredentials kSquidUser{"alice", "s3cret-for-tests"};

// The peers, started once for the whole program.
struct Peers {
  qv::testing::TempDir dir;
  std::unique_ptr<qv::testing::TestCa> ca;
  std::unique_ptr<NodeWsPeer> node;
  std::unique_ptr<Squid> squid;
  std::unique_ptr<Danted> danted;
  std::string skip;     // why the matrix cannot run here
  std::string failure;  // why the peers did not start
};

Peers* g_peers = nullptr;

class PeerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_peers = new Peers;
    for (auto why : {NodeWsPeer::unavailable(), Squid::unavailable(), Danted::unavailable()}) {
      if (why) {
        g_peers->skip = *why;
        return;
      }
    }
    try {
      start();
    } catch (const std::exception& e) {
      g_peers->failure = e.what();
    } catch (...) {
      g_peers->failure = "the test CA could not be made";
    }
  }
  void start() {
    g_peers->ca = std::make_unique<qv::testing::TestCa>(g_peers->dir.path());
    // Before the first TLS connection of the process: the test CA is "the
    // system's store" from here on, for websockets and the HTTP client alike.
    ::setenv("SSL_CERT_FILE", g_peers->ca->cert_file().c_str(), 1);
    g_peers->node = std::make_unique<NodeWsPeer>(g_peers->dir.path(), g_peers->ca->issue());
    g_peers->squid = std::make_unique<Squid>(g_peers->dir.path(), kSquidUser);
    g_peers->danted = std::make_unique<Danted>(g_peers->dir.path(), false);
  }
  void TearDown() override {
    delete g_peers;
    g_peers = nullptr;
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

#define QV_NEED_PEERS()                                                       \
  do {                                                                        \
    if (!g_peers->skip.empty()) GTEST_SKIP() << g_peers->skip;                \
    if (!g_peers->failure.empty()) FAIL() << "peers: " << g_peers->failure;   \
  } while (false)

enum class Route { Direct, SquidOpen, SquidAuth, Socks5, Socks5h };

std::string_view route_name(Route r) {
  switch (r) {
    case Route::Direct: return "Direct";
    case Route::SquidOpen: return "SquidOpen";
    case Route::SquidAuth: return "SquidAuth";
    case Route::Socks5: return "Socks5";
    case Route::Socks5h: return "Socks5h";
  }
  return "?";
}

std::optional<Proxy> proxy_for(Route r) {
  switch (r) {
    case Route::Direct: return std::nullopt;
    case Route::SquidOpen: return Proxy{ProxyScheme::Http, "127.0.0.1", g_peers->squid->open_port(), std::nullopt};
    case Route::SquidAuth:
      return Proxy{ProxyScheme::Http, "127.0.0.1", g_peers->squid->auth_port(),
                   ProxyAuth{kSquidUser.user, SecretString(kSquidUser.password)}};
    case Route::Socks5: return Proxy{ProxyScheme::Socks5, "127.0.0.1", g_peers->danted->port(), std::nullopt};
    case Route::Socks5h: return Proxy{ProxyScheme::Socks5h, "127.0.0.1", g_peers->danted->port(), std::nullopt};
  }
  return std::nullopt;
}

std::string wss_url(std::string_view path) { return fmt::format("wss://localhost:{}{}", g_peers->node->ports().wss, path); }

Task<Connected> open(std::string url, std::optional<Proxy> proxy, ConnectTimeouts timeouts = {}) {
  co_return co_await connect_websocket(system_clock(), timeouts, "localhost", std::move(url), {}, std::move(proxy));
}

// What the routes must all carry: ordered trades, a fragmented message, 1 MiB
// binary frames both ways, pings answered, and a clean close.
Task<int> exercise(Route route, std::string tag) {
  auto proxy = proxy_for(route);
  {
    auto ws = co_await open(wss_url("/trades?n=500"), proxy);
    EXPECT_TRUE(ws) << error_text(ws);
    if (!ws) co_return 1;
    for (int i = 1; i <= 500; ++i) {
      auto m = co_await ws->read_message();
      if (!m) {
        ADD_FAILURE() << "trade " << i << ": " << m.error().text;
        co_return 1;
      }
      EXPECT_NE(m->payload.find(fmt::format(R"("seq":{},)", i)), std::string::npos) << i << " " << m->payload;
    }
  }
  {
    auto ws = co_await open(wss_url("/fragmented"), proxy);
    EXPECT_TRUE(ws) << error_text(ws);
    if (!ws) co_return 1;
    auto m = co_await ws->read_message();
    EXPECT_TRUE(m && m->payload == R"({"part":"one two"})");
  }
  {
    auto ws = co_await open(wss_url("/echo?" + tag), proxy);
    EXPECT_TRUE(ws) << error_text(ws);
    if (!ws) co_return 1;
    std::string big(1 << 20, '\0');
    std::mt19937 bytes(7);
    for (auto& c : big) c = static_cast<char>(bytes());
    EXPECT_TRUE(co_await ws->write_frame(WsFrame::binary(big)));
    auto back = co_await ws->read_message();
    EXPECT_TRUE(back && back->binary && back->payload == big);
    EXPECT_TRUE(co_await ws->write_frame(WsFrame::text("hello")));
    auto text = co_await ws->read_message();
    EXPECT_TRUE(text && !text->binary && text->payload == "hello");
    // A braced close frame right inside the co_await.
    EXPECT_TRUE(co_await ws->write_frame(WsFrame{WsFrame::Op::Close, {}}));
  }
  co_return 0;
}

class Routes : public ::testing::TestWithParam<Route> {};

TEST_P(Routes, CarryTradesFramesPingsAndClose) {
  QV_NEED_PEERS();
  CoroRunner runner;
  const std::string tag(route_name(GetParam()));
  EXPECT_EQ(runner.run(exercise(GetParam(), tag), 60s), 0);
  EXPECT_TRUE(g_peers->node->wait_line(fmt::format("close /echo?{} 1000", tag))) << "the peer saw no close 1000";

  // The websocket layer answers a ping while a read is pending.
  auto ws = runner.run(open(wss_url("/ping?" + tag), proxy_for(GetParam())));
  ASSERT_TRUE(ws) << error_text(ws);
  auto read = runner.start([](WsConnection& c) -> Task<bool> { co_return static_cast<bool>(co_await c.read_message()); }(*ws));
  EXPECT_TRUE(g_peers->node->wait_line(fmt::format("pong /ping?{} hb", tag))) << "the ping was not answered";
  runner.run([](WsConnection& c) -> Task<int> {
    c.close();
    co_return 0;
  }(*ws));
  ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(read.get());
}

TEST_P(Routes, HttpClientReachesTheHttpsServer) {
  QV_NEED_PEERS();
  auto client = http::HttpClient::create({.proxy = proxy_for(GetParam())});
  auto out = client->send({.url = fmt::format("https://localhost:{}/api/v3/ping", g_peers->node->ports().wss)});
  ASSERT_FALSE(out.error) << out.error->text;
  EXPECT_EQ(out.head->status, 200);
  EXPECT_EQ(out.body, R"({"ok":true,"path":"/api/v3/ping"})");
}

INSTANTIATE_TEST_SUITE_P(Peers, Routes,
                         ::testing::Values(Route::Direct, Route::SquidOpen, Route::SquidAuth, Route::Socks5,
                                           Route::Socks5h),
                         [](const auto& info) { return std::string(route_name(info.param)); });

TEST(Proxies, RefusalsNameTheirStatusAndTheTarget) {
  QV_NEED_PEERS();
  const std::uint16_t target = g_peers->node->ports().wss;
  Proxy only_443{ProxyScheme::Http, "127.0.0.1", g_peers->squid->only_443_port(), std::nullopt};
  Proxy wrong_password{ProxyScheme::Http, "127.0.0.1", g_peers->squid->auth_port(),
                       ProxyAuth{kSquidUser.user, SecretString(std::string("wrong"))}};
  struct Case {
    std::string name;
    Proxy proxy;
    std::uint16_t status;
    std::string ws_text;    // "{}": the target port
    std::string http_text;  // "{}": the target port
  };
  const Case cases[] = {
      {"port 443 only", only_443, 403, "Stream: Proxy CONNECT failed: HTTP/1.1 403 Forbidden (status=403) for localhost:{}",
       "Proxy CONNECT failed: HTTP 403 (status=403) for localhost:{}"},
      {"wrong credentials", wrong_password, 407,
       "Stream: Proxy CONNECT failed: HTTP/1.1 407 Proxy Authentication Required (proxy auth required) for "
       "localhost:{}",
       "Proxy CONNECT failed: HTTP 407 (proxy auth required) for localhost:{}"},
  };
  CoroRunner runner;
  for (const auto& c : cases) {
    auto ws = runner.run(open(wss_url("/echo"), c.proxy));
    EXPECT_EQ(error_text(ws), fmt::format(fmt::runtime(c.ws_text), target)) << c.name;
    auto client = http::HttpClient::create({.proxy = c.proxy});
    auto out = client->send({.url = fmt::format("https://localhost:{}/x", target)});
    ASSERT_TRUE(out.error) << c.name;
    EXPECT_EQ(out.error->category, ClientErrorCategory::Proxy) << c.name;
    EXPECT_EQ(out.error->status, c.status) << c.name;
    EXPECT_EQ(out.error->text, fmt::format(fmt::runtime(c.http_text), target)) << c.name;
  }
}

TEST(Faults, EachFailsWithItsOwnText) {
  QV_NEED_PEERS();
  const auto& ports = g_peers->node->ports();
  // Short limits: the faults are about which step fails and how it reads.
  const ConnectTimeouts quick{.tcp = 5s, .proxy_connect = 1s, .socks = 5s, .tls = 1s, .upgrade = 1s};
  struct Case {
    std::string name;
    std::string url;
    std::optional<Proxy> proxy;
    std::vector<std::string> texts;  // any of these
  };
  const Case cases[] = {
      {"silent server", fmt::format("ws://localhost:{}/", ports.silent), std::nullopt,
       {"Stream: WebSocket handshake timed out"}},
      {"silent server, wss", fmt::format("wss://localhost:{}/", ports.silent), std::nullopt,
       {"Stream: TLS handshake to target timed out"}},
      {"reset", fmt::format("ws://localhost:{}/", ports.reset), std::nullopt,
       {"Stream: Connection reset by peer", "Stream: Connection closed before the handshake response",
        "Stream: Broken pipe"}},
      {"junk answer", fmt::format("ws://localhost:{}/", ports.junk), std::nullopt,
       {"Stream: Malformed handshake response: bad version"}},
      {"silent http proxy", wss_url("/echo"), Proxy{ProxyScheme::Http, "127.0.0.1", ports.silent, std::nullopt},
       {"Stream: Proxy CONNECT timeout"}},
      {"silent https proxy", wss_url("/echo"), Proxy{ProxyScheme::Https, "127.0.0.1", ports.silent, std::nullopt},
       {"Stream: TLS handshake to proxy timed out"}},
      {"server closes with a reason", wss_url("/close?code=1008&reason=policy%20violation"), std::nullopt, {}},
  };
  CoroRunner runner;
  for (const auto& c : cases) {
    auto ws = runner.run(open(c.url, c.proxy, quick));
    if (c.texts.empty()) {
      ASSERT_TRUE(ws) << c.name << ": " << error_text(ws);
      auto end = runner.run([](WsConnection& conn) -> Task<std::expected<WsMessage, WsReadError>> {
        co_return co_await conn.read_message();
      }(*ws));
      ASSERT_FALSE(end) << c.name;
      EXPECT_EQ(end.error().text, R"(Connection closed (code 1008, reason "policy violation"))") << c.name;
      continue;
    }
    EXPECT_THAT(error_text(ws), ::testing::AnyOfArray(c.texts)) << c.name;
  }
}

TEST(Faults, AKilledServerEndsTheStreamWithAReadError) {
  QV_NEED_PEERS();
  qv::testing::TempDir dir;
  NodeWsPeer doomed(dir.path(), g_peers->ca->issue({}, "doomed"));
  CoroRunner runner;
  auto ws = runner.run(open(fmt::format("wss://localhost:{}/echo", doomed.ports().wss), std::nullopt));
  ASSERT_TRUE(ws) << error_text(ws);
  doomed.kill();
  auto end = runner.run([](WsConnection& conn) -> Task<std::expected<WsMessage, WsReadError>> {
    co_return co_await conn.read_message();
  }(*ws));
  ASSERT_FALSE(end);
  EXPECT_FALSE(end.error().closed_by_peer);
}

TEST(Socks5, UserNameMethodWithALocalAccount) {
  QV_NEED_PEERS();
  std::string why;
  auto account = Danted::test_account(&why);
  if (!account) GTEST_SKIP() << "danted user-name route skipped: " << why;
  Danted with_users(g_peers->dir.path(), true);
  CoroRunner runner;
  Proxy good{ProxyScheme::Socks5h, "127.0.0.1", with_users.port(), ProxyAuth{account->user, SecretString(account->password)}};
  auto ws = runner.run(open(wss_url("/fragmented"), good));
  EXPECT_TRUE(ws) << error_text(ws);
  Proxy bad{ProxyScheme::Socks5h, "127.0.0.1", with_users.port(), ProxyAuth{account->user, SecretString(std::string("not it"))}};
  auto refused = runner.run(open(wss_url("/fragmented"), bad));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NetError::Kind::Stream);
}

}  // namespace
}  // namespace qv::net
