// connect_websocket against real peers on loopback: ws and wss servers, CONNECT
// and SOCKS5 proxies, and listeners that never answer (for the time limits).
#include "net/ws/ws_connection.hpp"

#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "net/ws/byte_stream.hpp"
#include "testing/run_coro.hpp"
#include "testing/connect_proxy.hpp"
#include "testing/log_capture.hpp"
#include "testing/socks5_proxy.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"
#include "testing/ws_server.hpp"

namespace qv::net {
namespace {

using namespace std::chrono_literals;
using qv::testing::ConnectFault;
using qv::testing::ConnectProxy;
using qv::testing::FakeClock;
using qv::testing::ProxyCredentials;
using qv::testing::Socks5Fault;
using qv::testing::Socks5Proxy;
using qv::testing::WsEvent;
using qv::testing::WsServer;
using testing::CoroRunner;

using Connected = std::expected<WsConnection, NetError>;

std::string error_text(const Connected& c) { return c ? std::string("connected") : to_string(c.error()); }

Task<Connected> connect(std::string domain, std::string url, std::optional<Proxy> proxy = std::nullopt,
                        std::vector<std::pair<std::string, std::string>> headers = {}) {
  co_return co_await connect_websocket(system_clock(), std::move(domain), std::move(url), std::move(headers),
                                       std::move(proxy));
}

TEST(ConnectWebsocket, DirectUpgradeRequest) {
  WsServer server;
  CoroRunner runner;
  auto url = fmt::format("ws://LocalHost:{}/stream?streams=btcusdt@depth", server.port());
  auto ws = runner.run(connect("localhost", url, std::nullopt, {{"X-Extra", "1"}}));
  ASSERT_TRUE(ws) << error_text(ws);
  auto peer = server.accept(5s);
  ASSERT_TRUE(peer);
  const auto& req = peer->request();
  EXPECT_EQ(req.target, "/stream?streams=btcusdt@depth");
  EXPECT_EQ(req.header("Host"), "localhost");
  EXPECT_EQ(req.header("X-Extra"), "1");
  EXPECT_FALSE(req.header("User-Agent"));

  runner.run([](WsConnection& c, std::shared_ptr<qv::testing::WsPeer> p) -> Task<int> {
    auto w = co_await c.write_frame(WsFrame::text("hello"));
    EXPECT_TRUE(w);
    auto got = p->next(WsEvent::Kind::Text, 5s);
    EXPECT_TRUE(got && got->data == "hello");
    p->send_text("world");
    auto m = co_await c.read_message();
    EXPECT_TRUE(m && m->payload == "world");
    p->close(1000, "bye");
    auto end = co_await c.read_message();
    EXPECT_TRUE(!end && end.error().closed_by_peer);
    co_return 0;
  }(*ws, peer));
}

TEST(ConnectWebsocket, UrlChecksComeBeforeAnyConnection) {
  CoroRunner runner;
  struct Case {
    std::string domain, url, expected;
  };
  const Case cases[] = {
      {"a.example", "ws://b.example/", "Invalid request: WebSocket URL host mismatch: url_host=b.example, domain_arg=a.example"},
      {"a.example", "foo://a.example/", "Invalid request: Missing port for websocket URL"},
      {"a.example", "nonsense", "Invalid request: relative URL without a base"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(runner.run(connect(c.domain, c.url))), c.expected) << c.url;
}

TEST(ConnectWebsocket, WrongSchemeIsRefusedAfterTheTcpConnect) {
  WsServer server;
  CoroRunner runner;
  auto r = runner.run(connect("127.0.0.1", fmt::format("https://127.0.0.1:{}/", server.port())));
  EXPECT_EQ(error_text(r), "Invalid request: Invalid scheme for websocket URL");
}

TEST(ConnectWebsocket, RefusedUpgrades) {
  WsServer server;
  CoroRunner runner;
  server.reject_next(qv::testing::HttpResponse::text(200, "no"));
  auto url = fmt::format("ws://127.0.0.1:{}/", server.port());
  EXPECT_EQ(error_text(runner.run(connect("127.0.0.1", url))), "Stream: Invalid status code: 200");

  // A closed port: the I/O error's text.
  std::uint16_t closed_port;
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::address_v4::loopback(), 0});
    closed_port = a.local_endpoint().port();
  }
  EXPECT_EQ(error_text(runner.run(connect("127.0.0.1", fmt::format("ws://127.0.0.1:{}/", closed_port)))),
            "Stream: Connection refused");
}

TEST(ConnectWebsocket, ThroughConnectProxyWithCredentials) {
  WsServer server;
  ConnectProxy proxy({.credentials = ProxyCredentials{"alice", "s3:cret"}});
  proxy.route("stream.exchange.test", 80, server.port());
  qv::testing::LogCapture logs;
  CoroRunner runner;
  Proxy p{ProxyScheme::Http, "127.0.0.1", proxy.port(), ProxyAuth{"alice", SecretString("s3:cret")}};
  auto ws = runner.run(connect("stream.exchange.test", "ws://stream.exchange.test/ws", p));
  ASSERT_TRUE(ws) << error_text(ws);
  auto reqs = proxy.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "stream.exchange.test:80");
  EXPECT_EQ(reqs[0].header("Host"), "stream.exchange.test:80");
  EXPECT_EQ(reqs[0].header("Proxy-Connection"), "keep-alive");
  EXPECT_EQ(reqs[0].credentials, (ProxyCredentials{"alice", "s3:cret"}));
  EXPECT_TRUE(logs.contains(fmt::format("Using proxy for WS: http://***:***@127.0.0.1:{}", proxy.port())));
  EXPECT_FALSE(logs.contains("s3:cret"));
  EXPECT_FALSE(logs.contains("alice"));
}

TEST(ConnectWebsocket, ConnectProxyRefusals) {
  WsServer server;
  ConnectProxy proxy({.credentials = ProxyCredentials{"alice", "pw"}});
  proxy.route("stream.exchange.test", 80, server.port());
  CoroRunner runner;
  Proxy no_auth{ProxyScheme::Http, "127.0.0.1", proxy.port(), std::nullopt};
  auto r = runner.run(connect("stream.exchange.test", "ws://stream.exchange.test/", no_auth));
  EXPECT_EQ(error_text(r),
            "Stream: Proxy CONNECT failed: HTTP/1.1 407 Proxy Authentication Required (proxy auth required) for "
            "stream.exchange.test:80");

  Proxy with_auth{ProxyScheme::Http, "127.0.0.1", proxy.port(), ProxyAuth{"alice", SecretString("pw")}};
  proxy.fail_next(ConnectFault::status_code(503));
  r = runner.run(connect("stream.exchange.test", "ws://stream.exchange.test/", with_auth));
  EXPECT_EQ(error_text(r),
            "Stream: Proxy CONNECT failed: HTTP/1.1 503 Service Unavailable (status=503) for stream.exchange.test:80");

  proxy.fail_next(ConnectFault::close_without_reply());
  r = runner.run(connect("stream.exchange.test", "ws://stream.exchange.test/", with_auth));
  EXPECT_EQ(error_text(r), "Stream: Proxy closed connection during CONNECT");

  ConnectFault huge = ConnectFault::status_code(200);
  huge.headers.push_back({"X-Pad", std::string(17000, 'a')});
  proxy.fail_next(huge);
  r = runner.run(connect("stream.exchange.test", "ws://stream.exchange.test/", with_auth));
  EXPECT_EQ(error_text(r), "Stream: Proxy CONNECT response headers too large");
}

TEST(ConnectWebsocket, ThroughSocks5) {
  WsServer server;
  Socks5Proxy proxy({.credentials = ProxyCredentials{"bob", "pw"}});
  proxy.route("stream.exchange.test", 80, server.port());
  CoroRunner runner;
  auto auth = ProxyAuth{"bob", SecretString("pw")};

  // socks5h: the proxy gets the name.
  Proxy remote{ProxyScheme::Socks5h, "127.0.0.1", proxy.port(), auth};
  auto ws = runner.run(connect("stream.exchange.test", "ws://stream.exchange.test/", remote));
  ASSERT_TRUE(ws) << error_text(ws);
  auto reqs = proxy.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].address_type, qv::testing::Socks5Request::kDomainName);
  EXPECT_EQ(reqs[0].host, "stream.exchange.test");
  EXPECT_EQ(reqs[0].credentials, (ProxyCredentials{"bob", "pw"}));

  // socks5: only an address resolved here reaches the proxy.
  Proxy local{ProxyScheme::Socks5, "127.0.0.1", proxy.port(), auth};
  ws = runner.run(connect("127.0.0.1", fmt::format("ws://127.0.0.1:{}/", server.port()), local));
  ASSERT_TRUE(ws) << error_text(ws);
  EXPECT_EQ(proxy.requests().back().address_type, qv::testing::Socks5Request::kIpv4);

  proxy.fail_next(Socks5Fault::reply_code(0x05));
  auto r = runner.run(connect("127.0.0.1", fmt::format("ws://127.0.0.1:{}/", server.port()), local));
  EXPECT_EQ(error_text(r), "Stream: SOCKS5 connect failed: connection refused");

  proxy.fail_next(Socks5Fault::of(Socks5Fault::Kind::AuthFailure));
  r = runner.run(connect("stream.exchange.test", "ws://stream.exchange.test/", remote));
  EXPECT_EQ(error_text(r), "Stream: password auth failure, code: 1");
}

TEST(ConnectWebsocket, WssWithTestRootAndNameCheck) {
  qv::testing::TempDir dir;
  qv::testing::TestCa ca(dir.path());
  add_trusted_root_for_tests(ca.cert_pem());
  WsServer server({.tls = ca.issue()});
  CoroRunner runner;
  auto ws = runner.run(connect("localhost", fmt::format("wss://localhost:{}/x", server.port())));
  ASSERT_TRUE(ws) << error_text(ws);

  WsServer other_name({.tls = ca.issue({.common_name = "other.test", .dns_names = {"other.test"}, .ip_addresses = {}},
                                       "other")});
  auto bad = runner.run(connect("localhost", fmt::format("wss://localhost:{}/x", other_name.port())));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), NetError::Kind::Stream);

  qv::testing::TestCa stranger(dir.path(), "stranger");
  WsServer untrusted({.tls = stranger.issue({}, "stranger-server")});
  EXPECT_FALSE(runner.run(connect("localhost", fmt::format("wss://localhost:{}/x", untrusted.port()))));
}

// A listener that never accepts: the kernel completes the TCP handshake, and
// nothing is ever answered.
struct SilentListener {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor{io, {boost::asio::ip::address_v4::loopback(), 0}};
  std::uint16_t port() const { return acceptor.local_endpoint().port(); }
};

// A listener whose accept queue (backlog 0) is taken by one connection: the
// kernel drops every further SYN, so a connect stays pending.
struct FullBacklog {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor{io};
  boost::asio::ip::tcp::socket filler{io};
  FullBacklog() {
    boost::asio::ip::tcp::endpoint where(boost::asio::ip::address_v4::loopback(), 0);
    acceptor.open(where.protocol());
    acceptor.bind(where);
    acceptor.listen(0);
    filler.connect(acceptor.local_endpoint());
    // The listener side may queue the filler a little after its connect
    // returns; it turns readable once it has.
    pollfd pending{acceptor.native_handle(), POLLIN, 0};
    if (::poll(&pending, 1, 10'000) != 1) throw std::runtime_error("the filler connection was never queued");
  }
  std::uint16_t port() const { return acceptor.local_endpoint().port(); }
};

TEST(ConnectWebsocket, TimeLimitsOnTheInjectedClock) {
  enum class Peer { Silent, FullBacklog };
  struct Case {
    std::string name;
    Peer peer;
    std::optional<ProxyScheme> proxy;
    std::string scheme;
    Clock::Duration limit;
    std::string expected;  // "{}": the peer's port
  };
  const Case cases[] = {
      {"tcp", Peer::FullBacklog, std::nullopt, "ws", 10s, "Stream: TCP connect timeout: 127.0.0.1:{}"},
      {"proxy tcp", Peer::FullBacklog, ProxyScheme::Http, "ws", 10s,
       "Stream: Proxy TCP connect timeout: 127.0.0.1:{}"},
      {"upgrade", Peer::Silent, std::nullopt, "ws", 15s, "Stream: WebSocket handshake timed out"},
      {"tls", Peer::Silent, std::nullopt, "wss", 10s, "Stream: TLS handshake to target timed out"},
      // A proxy that accepts the connection and never speaks TLS.
      {"proxy tls", Peer::Silent, ProxyScheme::Https, "ws", 10s, "Stream: TLS handshake to proxy timed out"},
      {"connect", Peer::Silent, ProxyScheme::Http, "ws", 10s, "Stream: Proxy CONNECT timeout"},
      {"socks5h", Peer::Silent, ProxyScheme::Socks5h, "ws", 10s, "Stream: SOCKS connect timeout"},
      {"socks5", Peer::Silent, ProxyScheme::Socks5, "ws", 10s, "Stream: SOCKS5 connect failed: SOCKS connect timeout"},
  };
  for (const auto& c : cases) {
    SilentListener silent;
    std::optional<FullBacklog> full;
    if (c.peer == Peer::FullBacklog) full.emplace();
    const std::uint16_t port = full ? full->port() : silent.port();
    FakeClock clock;
    CoroRunner runner;
    // Only the step under test has a limit that the clock reaches.
    ConnectTimeouts timeouts{.tcp = 1h, .proxy_connect = 1h, .socks = 1h, .tls = 1h, .upgrade = 1h};
    if (c.name.ends_with("tcp")) timeouts.tcp = c.limit;
    if (c.name == "upgrade") timeouts.upgrade = c.limit;
    if (c.name.ends_with("tls")) timeouts.tls = c.limit;
    if (c.name == "connect") timeouts.proxy_connect = c.limit;
    if (c.name.starts_with("socks")) timeouts.socks = c.limit;
    std::optional<Proxy> proxy;
    if (c.proxy) proxy = Proxy{*c.proxy, "127.0.0.1", port, {}};
    auto url = fmt::format("{}://127.0.0.1:{}/", c.scheme, port);
    auto f = runner.start(connect_websocket(clock, timeouts, "127.0.0.1", url, {}, proxy));
    ASSERT_TRUE(testing::wait_for_deadline(clock, FakeClock::kStart + c.limit)) << c.name;
    clock.advance(c.limit);
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready) << c.name;
    EXPECT_EQ(error_text(f.get()), fmt::format(fmt::runtime(c.expected), port)) << c.name;
  }
}

TEST(ConnectWebsocket, WssThroughAnHttpsProxy) {
  qv::testing::TempDir dir;
  qv::testing::TestCa ca(dir.path());
  add_trusted_root_for_tests(ca.cert_pem());
  WsServer server({.tls = ca.issue()});
  ConnectProxy proxy({.credentials = ProxyCredentials{"alice", "pw"}, .tls = ca.issue({}, "proxy")});
  proxy.route("stream.exchange.test", 443, server.port());
  CoroRunner runner;
  // The target certificate names localhost; the tunnel reaches it as a routed name.
  auto url = fmt::format("wss://localhost:{}/ws?x=1", server.port());
  Proxy with_auth{ProxyScheme::Https, "127.0.0.1", proxy.port(), ProxyAuth{"alice", SecretString("pw")}};
  auto ws = runner.run(connect("localhost", url, with_auth));
  ASSERT_TRUE(ws) << error_text(ws);
  auto peer = server.accept(5s);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->request().target, "/ws?x=1");
  auto reqs = proxy.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, fmt::format("localhost:{}", server.port()));
  EXPECT_EQ(reqs[0].credentials, (ProxyCredentials{"alice", "pw"}));
  // Frames both ways through both TLS layers.
  runner.run([](WsConnection& c, std::shared_ptr<qv::testing::WsPeer> p) -> Task<int> {
    EXPECT_TRUE(co_await c.write_frame(WsFrame::text(std::string(70000, 'a'))));
    auto got = p->next(WsEvent::Kind::Text, 5s);
    EXPECT_TRUE(got && got->data.size() == 70000);
    p->send_text("pong");
    auto m = co_await c.read_message();
    EXPECT_TRUE(m && m->payload == "pong");
    co_return 0;
  }(*ws, peer));

  // Refusals come through the TLS layer with their texts.
  Proxy no_auth{ProxyScheme::Https, "127.0.0.1", proxy.port(), std::nullopt};
  EXPECT_EQ(error_text(runner.run(connect("localhost", url, no_auth))),
            fmt::format("Stream: Proxy CONNECT failed: HTTP/1.1 407 Proxy Authentication Required (proxy auth "
                        "required) for localhost:{}", server.port()));
  proxy.fail_next(ConnectFault::status_code(502));
  EXPECT_EQ(error_text(runner.run(connect("localhost", url, with_auth))),
            fmt::format("Stream: Proxy CONNECT failed: HTTP/1.1 502 Bad Gateway (status=502) for localhost:{}",
                        server.port()));

  // A proxy whose certificate nobody trusts fails in its TLS step.
  qv::testing::TestCa stranger(dir.path(), "stranger");
  ConnectProxy untrusted({.credentials = std::nullopt, .tls = stranger.issue({}, "stranger-proxy")});
  auto r = runner.run(connect("localhost", url, Proxy{ProxyScheme::Https, "127.0.0.1", untrusted.port(), {}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), NetError::Kind::Stream);
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST(ConnectWebsocket, BadAcceptKeyFailsTheUpgrade) {
  WsServer server;
  qv::testing::HttpResponse forged;
  forged.status = 101;
  forged.headers = {{"Upgrade", "websocket"}, {"Connection", "upgrade"}, {"Sec-WebSocket-Accept", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="}};
  server.reject_next(forged);
  CoroRunner runner;
  auto r = runner.run(connect("127.0.0.1", fmt::format("ws://127.0.0.1:{}/", server.port())));
  EXPECT_EQ(error_text(r), "Stream: The WebSocket handshake Sec-WebSocket-Accept field is invalid");
}

TEST(ConnectWebsocket, Socks5TriesEachResolvedAddressInTurn) {
  Socks5Proxy proxy;
  Proxy socks{ProxyScheme::Socks5, "127.0.0.1", proxy.port(), std::nullopt};
  const std::uint16_t target_port = 9;
  // "stream.exchange.test" resolves to ::1, then 127.0.0.1.
  AddressLookup two = [](std::string, std::uint16_t port) -> Task<IoResult<std::vector<boost::asio::ip::tcp::endpoint>>> {
    co_return std::vector<boost::asio::ip::tcp::endpoint>{{boost::asio::ip::address_v6::loopback(), port},
                                                          {boost::asio::ip::address_v4::loopback(), port}};
  };
  ConnectTimeouts timeouts;
  const auto silent = Socks5Fault::of(Socks5Fault::Kind::SilentAfterRequest);
  const auto refused = Socks5Fault::reply_code(0x05);
  struct Case {
    Socks5Fault first, second;
    std::size_t silent_attempt;  // 1 or 2
    std::string expected;
  } cases[] = {
      {silent, refused, 1, "Stream: SOCKS5 connect failed: connection refused"},
      {refused, silent, 2, "Stream: SOCKS5 connect failed: SOCKS connect timeout"},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    FakeClock clock;
    CoroRunner runner;
    proxy.fail_next(c.first);
    proxy.fail_next(c.second);
    auto f = runner.start(open_route(clock, timeouts, "stream.exchange.test", target_port, socks, two));
    // The silent attempt runs into its own 10 s limit.
    ASSERT_TRUE(proxy.wait_requests(seen + c.silent_attempt, 5s));
    ASSERT_TRUE(testing::wait_for_deadline(clock, FakeClock::kStart + 10s));
    clock.advance(10s);
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    auto r = f.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(to_string(r.error()), c.expected);
    auto reqs = proxy.requests();
    ASSERT_EQ(reqs.size(), seen + 2);
    // Only the addresses resolved here reach the proxy, in the resolver's order.
    EXPECT_EQ(reqs[seen].address_type, qv::testing::Socks5Request::kIpv6);
    EXPECT_EQ(reqs[seen + 1].address_type, qv::testing::Socks5Request::kIpv4);
    EXPECT_EQ(reqs[seen + 1].port, target_port);
    seen += 2;
  }

  CoroRunner runner;
  AddressLookup none = [](std::string, std::uint16_t) -> Task<IoResult<std::vector<boost::asio::ip::tcp::endpoint>>> {
    co_return std::vector<boost::asio::ip::tcp::endpoint>{};
  };
  auto r = runner.run(open_route(system_clock(), timeouts, "stream.exchange.test", target_port, socks, none));
  ASSERT_FALSE(r);
  EXPECT_EQ(to_string(r.error()), "Stream: SOCKS5 connect failed: no resolved addresses");
}

// A loopback server that answers the first request head it reads with fixed
// bytes, then ends its side of the stream (unless `hold` is set).
class RawAnswer {
 public:
  RawAnswer(std::string answer, bool hold) : answer_(std::move(answer)), hold_(hold) {
    thread_ = std::thread([this] {
      boost::system::error_code ec;
      boost::asio::ip::tcp::socket s(io_);
      acceptor_.accept(s, ec);
      if (ec) return;
      std::array<char, 4096> buf{};
      std::string request;
      while (!ec && request.find("\r\n\r\n") == std::string::npos) {
        request.append(buf.data(), s.read_some(boost::asio::buffer(buf), ec));
      }
      if (!answer_.empty()) boost::asio::write(s, boost::asio::buffer(answer_), ec);
      // The answer ends with the end of the stream unless held; either way
      // the socket stays until the client goes, so nothing is reset.
      if (!hold_) s.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
      while (!ec) s.read_some(boost::asio::buffer(buf), ec);
    });
  }
  ~RawAnswer() {
    boost::system::error_code ec;
    acceptor_.close(ec);
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_, {boost::asio::ip::address_v4::loopback(), 0}};
  std::string answer_;
  bool hold_;
  std::thread thread_;
};

TEST(ConnectWebsocket, HandshakeFailuresSayWhatWentWrong) {
  struct Case {
    std::string name;
    std::string answer;
    bool hold;
    std::string expected;
  };
  const Case cases[] = {
      {"closed at once", "", false, "Stream: Connection closed before the handshake response"},
      {"closed in the head", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n", false,
       "Stream: Connection closed during the handshake response"},
      {"junk", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, "Stream: Malformed handshake response: bad version"},
      {"endless headers", "HTTP/1.1 101 Switching Protocols\r\n" + std::string(20000, 'x') + ": y\r\n", true,
       "Stream: Handshake response headers too large"},
      // A parsed refusal keeps its status text.
      {"status 500", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", true,
       "Stream: Invalid status code: 500"},
  };
  CoroRunner runner;
  for (const auto& c : cases) {
    RawAnswer server(c.answer, c.hold);
    auto r = runner.run(connect("127.0.0.1", fmt::format("ws://127.0.0.1:{}/", server.port())));
    EXPECT_EQ(error_text(r), c.expected) << c.name;
  }
}

TEST(WsConnection, CloseAndBinaryFramesReachThePeer) {
  WsServer server;
  CoroRunner runner;
  auto url = fmt::format("ws://127.0.0.1:{}/", server.port());
  struct Case {
    std::string name;
    WsFrame close;
    std::uint16_t code;
    std::string reason;
  };
  const Case cases[] = {
      // A braced temporary right inside the co_await: once a double free.
      {"braced", WsFrame{WsFrame::Op::Close, {}}, 1000, ""},
      {"with reason", WsFrame::close(4001, "bye now"), 4001, "bye now"},
  };
  for (const auto& c : cases) {
    auto ws = runner.run(connect("127.0.0.1", url));
    ASSERT_TRUE(ws) << error_text(ws);
    auto peer = server.accept(5s);
    ASSERT_TRUE(peer);
    runner.run([](WsConnection& conn, const Case& c) -> Task<int> {
      EXPECT_TRUE(co_await conn.write_frame(WsFrame::binary(std::string("\0\1\2", 3))));
      if (c.name == "braced") {
        EXPECT_TRUE(co_await conn.write_frame(WsFrame{WsFrame::Op::Close, {}}));
      } else {
        EXPECT_TRUE(co_await conn.write_frame(WsFrame::close(c.code, c.reason)));
      }
      // A closed connection takes no more frames.
      EXPECT_FALSE(co_await conn.write_frame(WsFrame{WsFrame::Op::Text, "late"}));
      co_return 0;
    }(*ws, c));
    auto binary = peer->next(WsEvent::Kind::Binary, 5s);
    ASSERT_TRUE(binary) << c.name;
    EXPECT_EQ(binary->data, std::string("\0\1\2", 3)) << c.name;
    auto closed = peer->next(WsEvent::Kind::Close, 5s);
    ASSERT_TRUE(closed) << c.name;
    EXPECT_EQ(closed->code, c.code) << c.name;
    EXPECT_EQ(closed->data, c.reason) << c.name;
  }
  // The factory's wire form, and a reason cut to what a close frame holds.
  EXPECT_EQ(WsFrame::close(1008, "x").payload, std::string("\x03\xf0x", 3));
  EXPECT_EQ(WsFrame::close(1000, std::string(200, 'r')).payload.size(), 125u);
}

TEST(WsConnection, ThePeersCloseCodeAndReasonReachTheError) {
  WsServer server;
  CoroRunner runner;
  auto url = fmt::format("ws://127.0.0.1:{}/", server.port());
  struct Case {
    std::uint16_t code;
    std::string reason;
    std::string text;
  };
  const Case cases[] = {
      {1008, "policy violation", R"(Connection closed (code 1008, reason "policy violation"))"},
      {1001, "", "Connection closed (code 1001)"},
      {4000, "bad\nline", R"(Connection closed (code 4000, reason "bad\nline"))"},
  };
  for (const auto& c : cases) {
    auto ws = runner.run(connect("127.0.0.1", url));
    ASSERT_TRUE(ws) << error_text(ws);
    auto peer = server.accept(5s);
    ASSERT_TRUE(peer);
    peer->close(c.code, c.reason);
    auto end = runner.run([](WsConnection& conn) -> Task<std::expected<WsMessage, WsReadError>> {
      co_return co_await conn.read_message();
    }(*ws));
    ASSERT_FALSE(end);
    EXPECT_TRUE(end.error().closed_by_peer);
    EXPECT_EQ(end.error().close_code, c.code);
    EXPECT_EQ(end.error().close_reason, c.reason);
    EXPECT_EQ(end.error().text, c.text);
  }
  EXPECT_EQ(close_text(0, ""), "Connection closed");
}

TEST(WsConnection, FrameWritesStopAtTheirLimit) {
  WsServer server;
  CoroRunner runner;
  FakeClock clock;
  auto url = fmt::format("ws://127.0.0.1:{}/", server.port());
  const std::string big(32 * 1024 * 1024, 'x');  // far more than the socket buffers hold

  // A peer that stops reading: the write blocks on the full send buffer.
  auto ws = runner.run(connect("127.0.0.1", url));
  ASSERT_TRUE(ws) << error_text(ws);
  server.accept(5s)->go_silent();
  auto stuck = runner.start(ws->write_frame_with_timeout(clock, 5s, WsFrame::text(big)));
  ASSERT_TRUE(testing::wait_for_deadline(clock, FakeClock::kStart + 5s));
  clock.advance(5s);
  ASSERT_EQ(stuck.wait_for(10s), std::future_status::ready);
  auto r = stuck.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "WebSocket write timeout");
  // The connection has been dropped.
  EXPECT_FALSE(runner.run(ws->write_frame(WsFrame::text("after"))));

  // The wait for the writer's lock counts against the limit.
  auto ws2 = runner.run(connect("127.0.0.1", url));
  ASSERT_TRUE(ws2) << error_text(ws2);
  server.accept(5s)->go_silent();
  auto holder = runner.start(ws2->write_frame(WsFrame::text(big)));
  auto queued = runner.start(ws2->write_frame_with_timeout(clock, 5s, WsFrame::ping("hb")));
  ASSERT_TRUE(testing::wait_for_deadline(clock, clock.now() + 5s));
  clock.advance(5s);
  ASSERT_EQ(queued.wait_for(10s), std::future_status::ready);
  auto q = queued.get();
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error(), "WebSocket write timeout");
  // Dropping the connection ends the holder's write too.
  ASSERT_EQ(holder.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(holder.get());
}

}  // namespace
}  // namespace qv::net
