// ConnectProxy with libcurl as the client, tunnelling to HttpServer.
#include "testing/connect_proxy.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/curl_fetch.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"

namespace qv::testing {
namespace {

using namespace std::chrono_literals;

class ConnectProxyTest : public ::testing::Test {
 protected:
  ConnectProxyTest() : ca_(dir_.path()), https_({.tls = issue()}) {
    https_.set_handler([](const HttpRequest& req) { return HttpResponse::text(200, "via " + req.path()); });
  }
  IssuedCert issue() {
    CertRequest names;
    names.dns_names = {"localhost", "api.exchange.test"};
    return ca_.issue(names);
  }
  CurlOptions through(const ConnectProxy& proxy, std::string userpwd = {}) {
    CurlOptions o;
    o.proxy = proxy.url();
    o.proxy_userpwd = std::move(userpwd);
    o.ca_file = ca_.cert_file();
    return o;
  }

  TempDir dir_;
  TestCa ca_;
  HttpServer https_;
};

TEST_F(ConnectProxyTest, TunnelsHttpsAndRecordsTheConnect) {
  ConnectProxy proxy;
  CurlResult r = curl_fetch(https_.url("/api/v3/ping", "localhost"), through(proxy));
  ASSERT_EQ(r.code, CURLE_OK) << r.error;
  EXPECT_EQ(r.connect_code, 200);
  EXPECT_EQ(r.body, "via /api/v3/ping");

  ASSERT_TRUE(proxy.wait_requests(1, 5s));
  const ConnectRequest req = proxy.requests().at(0);
  const std::string target = "localhost:" + std::to_string(https_.port());
  EXPECT_EQ(req.method, "CONNECT");
  EXPECT_EQ(req.target, target);
  EXPECT_EQ(req.header("Host"), target);
  EXPECT_FALSE(req.credentials);
}

TEST_F(ConnectProxyTest, RoutesANameToALocalServer) {
  ConnectProxy proxy;
  proxy.route("api.exchange.test", 443, https_.port());
  CurlResult r = curl_fetch("https://api.exchange.test/api/v3/time", through(proxy));
  ASSERT_EQ(r.code, CURLE_OK) << r.error;
  EXPECT_EQ(r.body, "via /api/v3/time");
  EXPECT_EQ(proxy.requests().at(0).target, "api.exchange.test:443");

  // A name without a route goes nowhere.
  CurlResult unknown = curl_fetch("https://unrouted.test/", through(proxy));
  EXPECT_NE(unknown.code, CURLE_OK);
  EXPECT_EQ(unknown.connect_code, 502);
}

TEST_F(ConnectProxyTest, TunnelsPlainHttpWhenAsked) {
  HttpServer http;
  http.enqueue("/plain", HttpResponse::text(200, "plain"));
  ConnectProxy proxy;
  CurlOptions o = through(proxy);
  o.proxy_tunnel = true;
  CurlResult r = curl_fetch(http.url("/plain"), o);
  ASSERT_EQ(r.code, CURLE_OK) << r.error;
  EXPECT_EQ(r.body, "plain");
  EXPECT_EQ(proxy.requests().at(0).target, "127.0.0.1:" + std::to_string(http.port()));
}

TEST_F(ConnectProxyTest, RequiredCredentials) {
  ConnectProxy proxy({.credentials = ProxyCredentials{"alice", "s3cret:x"}});
  struct Case {
    const char* name;
    std::string userpwd;
    long connect_code;
  };
  const Case cases[] = {
      {"right credentials", "alice:s3cret:x", 200},
      {"no credentials", "", 407},
      {"wrong password", "alice:guess", 407},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurlResult r = curl_fetch(https_.url("/private", "localhost"), through(proxy, c.userpwd));
    EXPECT_EQ(r.connect_code, c.connect_code);
    EXPECT_EQ(r.code == CURLE_OK, c.connect_code == 200) << r.error;
  }
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].credentials, (ProxyCredentials{"alice", "s3cret:x"}));
  EXPECT_TRUE(requests[0].header("Proxy-Authorization").has_value());
  EXPECT_FALSE(requests[1].credentials);
  EXPECT_EQ(requests[2].credentials, (ProxyCredentials{"alice", "guess"}));
}

TEST_F(ConnectProxyTest, ScriptedFaults) {
  ConnectProxy proxy;
  struct Case {
    const char* name;
    ConnectFault fault;
    long connect_code;
  };
  const Case cases[] = {
      {"407", ConnectFault::status_code(407), 407},
      {"403", ConnectFault::status_code(403), 403},
      {"502", ConnectFault::status_code(502), 502},
      {"closed without reply", ConnectFault::close_without_reply(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxy.fail_next(c.fault);
    CurlResult r = curl_fetch(https_.url("/", "localhost"), through(proxy));
    EXPECT_NE(r.code, CURLE_OK);
    EXPECT_EQ(r.connect_code, c.connect_code);
  }
  // One-shot faults are used up; a standing fault stays until cleared.
  EXPECT_EQ(curl_fetch(https_.url("/", "localhost"), through(proxy)).code, CURLE_OK);
  proxy.fail_all(ConnectFault::status_code(403));
  EXPECT_EQ(curl_fetch(https_.url("/", "localhost"), through(proxy)).connect_code, 403);
  EXPECT_EQ(curl_fetch(https_.url("/", "localhost"), through(proxy)).connect_code, 403);
  proxy.fail_all(std::nullopt);
  EXPECT_EQ(curl_fetch(https_.url("/", "localhost"), through(proxy)).code, CURLE_OK);
}

}  // namespace
}  // namespace qv::testing
