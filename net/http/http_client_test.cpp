#include "net/http/http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "testing/connect_proxy.hpp"
#include "testing/http_server.hpp"
#include "testing/socks5_proxy.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"

namespace qv::net::http {
namespace {

using namespace std::chrono_literals;
using qv::testing::HttpServer;
using TestResponse = qv::testing::HttpResponse;

RequestFailureKind kind_of(const Outcome& out) { return failure_kind(*out.error); }

// A loopback address where nothing listens any more.
std::string refused_address() {
  HttpServer closed;
  std::string url = closed.url("/");
  closed.stop();
  return url;
}

TEST(HttpClient, GetsDecompressedBodyAndHeadersAndPostsJson) {
  HttpServer server;
  TestResponse gz = TestResponse::json(200, R"({"ok":true})").with_header("X-MBX-USED-WEIGHT-1M", "12");
  gz.gzip = true;
  server.enqueue("/a", gz);
  server.enqueue("/b", TestResponse::json(201, "{}"));
  auto client = HttpClient::create({});

  Outcome got = client->send({.url = server.url("/a")});
  ASSERT_FALSE(got.error) << got.error->text;
  EXPECT_EQ(got.head->status, 200);
  EXPECT_EQ(got.head->header("x-mbx-used-weight-1m"), "12");
  EXPECT_EQ(got.body, R"({"ok":true})");

  Outcome posted = client->send({.method = "POST", .url = server.url("/b"), .json_body = R"({"type":"meta"})"});
  ASSERT_FALSE(posted.error);
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[1].body, R"({"type":"meta"})");
  EXPECT_EQ(server.connections(), 1u);  // the connection was reused
}

TEST(HttpClient, FollowsRedirectsAndHandsOnlyTheFinalHead) {
  HttpServer server;
  server.enqueue("/old", TestResponse::redirect(302, "/new"));
  server.enqueue("/new", TestResponse::json(200, "[]"));
  auto client = HttpClient::create({});
  int heads = 0;
  Outcome out = client->send({.url = server.url("/old")}, [&](const ResponseHead& h) {
    ++heads;
    EXPECT_EQ(h.status, 200);
    return HeadDecision::ReadBody;
  });
  ASSERT_FALSE(out.error);
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(out.body, "[]");
}

TEST(HttpClient, DropAtTheHeadReadsNoBody) {
  HttpServer server;
  server.enqueue("/x", TestResponse::json(429, std::string(100000, 'x')));
  auto client = HttpClient::create({});
  Outcome out = client->send({.url = server.url("/x")}, [](const ResponseHead&) { return HeadDecision::Drop; });
  EXPECT_TRUE(out.dropped);
  EXPECT_FALSE(out.error);
  ASSERT_TRUE(out.head);
  EXPECT_EQ(out.head->status, 429);
  EXPECT_TRUE(out.body.empty());
}

TEST(HttpClient, ErrorClassesFromTheClient) {
  HttpServer server;
  TestResponse slow = TestResponse::json(200, "{}");
  slow.delay = 3s;
  server.enqueue("/slow", slow);
  TestResponse bad_gzip = TestResponse::json(200, "plain, not gzip").with_header("Content-Encoding", "gzip");
  server.enqueue("/bad-gzip", bad_gzip);
  TestResponse cut = TestResponse::json(200, "{\"a\":1}");
  cut.content_length = 500;
  server.enqueue("/cut", cut);
  server.enqueue("/big", TestResponse::json(200, std::string(5000, ' ')));

  auto client = HttpClient::create({.timeout = 300ms, .max_body_bytes = 4096});
  const std::string refused_url = refused_address();

  struct Case {
    std::string url;
    RequestFailureKind kind;
    bool head;
  } cases[] = {
      {server.url("/slow"), RequestFailureKind::Timeout, false},
      {server.url("/bad-gzip"), RequestFailureKind::Decode, true},
      {server.url("/cut"), RequestFailureKind::Body, true},
      {server.url("/big"), RequestFailureKind::Body, true},
      {refused_url, RequestFailureKind::Connect, false},
      {"http://exa mple.test/", RequestFailureKind::Other, false},
  };
  for (const auto& c : cases) {
    Outcome out = client->send({.url = c.url});
    ASSERT_TRUE(out.error) << c.url;
    EXPECT_EQ(kind_of(out), c.kind) << c.url << ": " << out.error->text;
    EXPECT_EQ(out.head.has_value(), c.head) << c.url;
    EXPECT_TRUE(out.body.empty());
  }
}

TEST(HttpClient, BodyCapFailsWithTheBodyClassNamingTheLimit) {
  HttpServer server;
  TestResponse big = TestResponse::json(200, std::string(3000, 'a'));
  big.chunked = true;
  big.parts = {{0ms, std::string(1500, 'a')}, {0ms, std::string(1500, 'a')}};
  server.enqueue("/big", big);
  auto client = HttpClient::create({.max_body_bytes = 2000});
  Outcome out = client->send({.url = server.url("/big")});
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->category, ClientErrorCategory::Body);
  EXPECT_NE(out.error->text.find("larger than 2000 bytes"), std::string::npos) << out.error->text;
}

// A body larger than the in-memory cap goes through `stream` piece by piece,
// up to the stream cap; nothing is kept in the outcome.
TEST(HttpClient, StreamHandsTheBodyOverAsItArrives) {
  HttpServer server;
  TestResponse big = TestResponse::text(200, "");
  big.chunked = true;
  big.parts = {{0ms, std::string(3000, 'a')}, {0ms, std::string(3000, 'b')}};
  server.enqueue("/big", big);
  auto client = HttpClient::create({.max_body_bytes = 1000, .max_stream_bytes = 6000});
  std::string got;
  int heads = 0;
  Outcome out = client->stream(
      {.url = server.url("/big")},
      [&](const ResponseHead& head) {
        ++heads;
        EXPECT_TRUE(got.empty());  // the head comes before any body byte
        return head.status == 200 ? HeadDecision::ReadBody : HeadDecision::Drop;
      },
      [&](std::string_view bytes) {
        got += bytes;
        return true;
      });
  ASSERT_FALSE(out.error) << out.error->text;
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(got, std::string(3000, 'a') + std::string(3000, 'b'));
  EXPECT_TRUE(out.body.empty());
  EXPECT_FALSE(out.stopped);
}

TEST(HttpClient, StreamFailuresKeepTheErrorClasses) {
  HttpServer server;
  TestResponse cut = TestResponse::text(200, std::string(1000, 'x'));
  cut.content_length = 5000;  // the connection closes after 1000 bytes
  server.enqueue("/cut", cut);
  server.enqueue("/big", TestResponse::text(200, std::string(5000, 'x')));
  TestResponse stall = TestResponse::text(200, "");
  stall.chunked = true;
  stall.parts = {{0ms, "a"}, {10s, "b"}};  // no byte for far longer than the time-out
  server.enqueue("/stall", stall);
  auto client = HttpClient::create({.timeout = 1s, .max_stream_bytes = 4096});
  const std::string refused_url = refused_address();

  struct Case {
    std::string url;
    RequestFailureKind kind;
    std::string text;  // a part of the error text
  } cases[] = {
      {server.url("/cut"), RequestFailureKind::Body, ""},
      {server.url("/big"), RequestFailureKind::Body, "larger than 4096 bytes"},
      {server.url("/stall"), RequestFailureKind::Timeout, ""},
      {refused_url, RequestFailureKind::Connect, ""},
  };
  for (const auto& c : cases) {
    std::size_t bytes = 0;
    Outcome out = client->stream({.url = c.url}, {}, [&](std::string_view b) {
      bytes += b.size();
      return true;
    });
    ASSERT_TRUE(out.error) << c.url;
    EXPECT_EQ(kind_of(out), c.kind) << c.url << ": " << out.error->text;
    EXPECT_NE(out.error->text.find(c.text), std::string::npos) << out.error->text;
    EXPECT_LE(bytes, 4096u);
  }
}

TEST(HttpClient, StreamStopsWhenTheBodyTakerRefuses) {
  HttpServer server;
  server.enqueue("/x", TestResponse::text(200, std::string(100000, 'x')));
  server.enqueue("/y", TestResponse::text(200, "fine"));
  auto client = HttpClient::create({});
  int calls = 0;
  Outcome out = client->stream({.url = server.url("/x")}, {}, [&](std::string_view) {
    ++calls;
    return false;
  });
  EXPECT_TRUE(out.stopped);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(calls, 1);
  // The client stays usable afterwards.
  Outcome next = client->send({.url = server.url("/y")});
  ASSERT_FALSE(next.error) << next.error->text;
  EXPECT_EQ(next.body, "fine");
}

TEST(HttpClient, Socks5hProxyWithCredentials) {
  HttpServer server;
  server.set_handler([](const auto&) { return TestResponse::json(200, "{}"); });
  qv::testing::Socks5Proxy proxy({.credentials = qv::testing::ProxyCredentials{"al ice", "p@ss:w"}});
  proxy.route("api.venue.test", 80, server.port());
  auto auth = net::ProxyAuth::create("al ice", SecretString(std::string("p@ss:w")));
  ASSERT_TRUE(auth);
  auto client = HttpClient::create(
      {.proxy = net::Proxy{net::ProxyScheme::Socks5h, "127.0.0.1", proxy.port(), std::move(*auth)}});
  Outcome out = client->send({.url = "http://api.venue.test/ping"});
  ASSERT_FALSE(out.error) << out.error->text;
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].address_type, qv::testing::Socks5Request::kDomainName);
  EXPECT_EQ(proxy.requests()[0].credentials, (qv::testing::ProxyCredentials{"al ice", "p@ss:w"}));
}

TEST(HttpClient, HttpProxyTunnelsHttpsWithCredentials) {
  qv::testing::TempDir dir;
  qv::testing::TestCa ca(dir.path());
  HttpServer server({.tls = ca.issue({.common_name = "api.venue.test", .dns_names = {"api.venue.test"}})});
  server.set_handler([](const auto&) { return TestResponse::json(200, "[1]"); });
  qv::testing::ConnectProxy proxy({.credentials = qv::testing::ProxyCredentials{"u", "pw"}});
  proxy.route("api.venue.test", 443, server.port());
  auto auth = net::ProxyAuth::create("u", SecretString(std::string("pw")));
  auto client = HttpClient::create({.proxy = net::Proxy{net::ProxyScheme::Http, "127.0.0.1", proxy.port(), *auth},
                                    .ca_file = ca.cert_file().string()});
  Outcome out = client->send({.url = "https://api.venue.test/x"});
  ASSERT_FALSE(out.error) << out.error->text;
  EXPECT_EQ(out.body, "[1]");
  std::string streamed;
  Outcome via_stream = client->stream({.url = "https://api.venue.test/y"}, {}, [&](std::string_view bytes) {
    streamed += bytes;
    return true;
  });
  ASSERT_FALSE(via_stream.error) << via_stream.error->text;
  EXPECT_EQ(streamed, "[1]");
  ASSERT_GE(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "api.venue.test:443");
  EXPECT_EQ(proxy.requests()[0].credentials, (qv::testing::ProxyCredentials{"u", "pw"}));
}

TEST(HttpClient, RefusedProxyFailsClosedInsteadOfGoingDirect) {
  HttpServer server;
  server.set_handler([](const auto&) { return TestResponse::json(200, "{}"); });
  // Built without the settings checks, as a corrupted setting could be.
  auto client = HttpClient::create({.proxy = net::Proxy{net::ProxyScheme::Socks5, "bad host", 1080, std::nullopt}});
  ASSERT_TRUE(client->proxy_refused());
  Outcome out = client->send({.url = server.url("/")});
  ASSERT_TRUE(out.error);
  EXPECT_EQ(kind_of(out), RequestFailureKind::Connect);
  EXPECT_NE(out.error->text.find("proxy"), std::string::npos);
  Outcome streamed = client->stream({.url = server.url("/")}, {}, [](std::string_view) { return true; });
  ASSERT_TRUE(streamed.error);
  EXPECT_EQ(kind_of(streamed), RequestFailureKind::Connect);
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, ProxyRefusalsAreProxyErrorsNamingStatusAndTarget) {
  HttpServer server;
  server.set_handler([](const auto&) { return TestResponse::json(200, "{}"); });
  qv::testing::ConnectProxy proxy({.credentials = qv::testing::ProxyCredentials{"u", "pw"}});
  proxy.route("api.venue.test", 9443, server.port());
  struct Case {
    std::string name;
    std::optional<net::ProxyAuth> auth;
    std::optional<int> refusal;
    std::string text;
    std::uint16_t status;
  };
  auto good = [] { return *net::ProxyAuth::create("u", SecretString(std::string("pw"))); };
  const Case cases[] = {
      {"no credentials", std::nullopt, std::nullopt,
       "Proxy CONNECT failed: HTTP 407 (proxy auth required) for api.venue.test:9443", 407},
      {"port not allowed", good(), 403, "Proxy CONNECT failed: HTTP 403 (status=403) for api.venue.test:9443", 403},
  };
  for (const auto& c : cases) {
    if (c.refusal) proxy.fail_next(qv::testing::ConnectFault::status_code(*c.refusal));
    std::optional<net::ProxyAuth> auth;
    if (c.auth) auth = good();
    auto client = HttpClient::create({.proxy = net::Proxy{net::ProxyScheme::Http, "127.0.0.1", proxy.port(), std::move(auth)}});
    Outcome out = client->send({.url = "http://api.venue.test:9443/x"});
    ASSERT_TRUE(out.error) << c.name;
    EXPECT_EQ(out.error->category, ClientErrorCategory::Proxy) << c.name;
    EXPECT_EQ(out.error->status, c.status) << c.name;
    EXPECT_EQ(out.error->text, c.text) << c.name;
    EXPECT_EQ(kind_of(out), RequestFailureKind::Connect) << c.name;
    EXPECT_FALSE(out.head) << c.name;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, EnvironmentProxiesAreIgnored) {
  HttpServer server;
  server.set_handler([](const auto&) { return TestResponse::json(200, "[2]"); });
  // A proxy in the environment that would refuse everything.
  qv::testing::ConnectProxy env_proxy({.credentials = qv::testing::ProxyCredentials{"x", "y"}});
  std::string env_url = fmt::format("http://127.0.0.1:{}", env_proxy.port());
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    setenv(name, env_url.c_str(), 1);
  }
  auto client = HttpClient::create({});
  Outcome direct = client->send({.url = server.url("/d")});
  // The configured proxy stays the only one even for hosts no_proxy names.
  qv::testing::ConnectProxy configured;
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  auto proxied = HttpClient::create({.proxy = net::Proxy{net::ProxyScheme::Http, "127.0.0.1", configured.port(), std::nullopt}});
  Outcome via = proxied->send({.url = server.url("/p")});
  unsetenv("no_proxy");
  for (const auto& s : saved) {
    if (s.value) {
      setenv(s.name.c_str(), s.value->c_str(), 1);
    } else {
      unsetenv(s.name.c_str());
    }
  }
  ASSERT_FALSE(direct.error) << direct.error->text;
  EXPECT_EQ(direct.body, "[2]");
  EXPECT_TRUE(env_proxy.requests().empty());
  ASSERT_FALSE(via.error) << via.error->text;
  EXPECT_EQ(configured.requests().size(), 1u);
}

}  // namespace
}  // namespace qv::net::http
