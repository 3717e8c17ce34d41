// Socks5Proxy with libcurl as the client (socks5 and socks5h), relaying to
// HttpServer.
#include "testing/socks5_proxy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "testing/curl_fetch.hpp"
#include "testing/http_server.hpp"

namespace qv::testing {
namespace {

using namespace std::chrono_literals;

bool offered(const Socks5Request& req, std::uint8_t method) {
  return std::ranges::find(req.methods, method) != req.methods.end();
}

class Socks5ProxyTest : public ::testing::Test {
 protected:
  Socks5ProxyTest() {
    http_.set_handler([](const HttpRequest& req) { return HttpResponse::text(200, "via " + req.path()); });
  }
  static CurlOptions through(const std::string& proxy_url, std::string userpwd = {}) {
    CurlOptions o;
    o.proxy = proxy_url;
    o.proxy_userpwd = std::move(userpwd);
    return o;
  }
  std::string port() const { return std::to_string(http_.port()); }

  HttpServer http_;
};

TEST_F(Socks5ProxyTest, AddressTypeFollowsWhoResolves) {
  Socks5Proxy proxy;
  struct Case {
    const char* scheme;
    const char* host;
    std::uint8_t address_type;
  };
  const Case cases[] = {
      {"socks5", "127.0.0.1", Socks5Request::kIpv4},   // the client sends the address
      {"socks5h", "localhost", Socks5Request::kDomainName},  // the proxy gets the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    CurlResult r = curl_fetch(http_.url("/api/v3/depth", c.host), through(proxy.url(c.scheme)));
    ASSERT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(r.body, "via /api/v3/depth");
  }
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].command, 0x01);
    EXPECT_EQ(requests[i].address_type, cases[i].address_type);
    EXPECT_EQ(requests[i].host, cases[i].host);
    EXPECT_EQ(requests[i].port, http_.port());
    EXPECT_TRUE(offered(requests[i], 0x00));  // (curl also offers GSS-API)
    EXPECT_FALSE(offered(requests[i], 0x02));
    EXPECT_FALSE(requests[i].credentials);
  }
}

TEST_F(Socks5ProxyTest, RoutesADomainToALocalServer) {
  Socks5Proxy proxy;
  proxy.route("fapi.exchange.test", 80, http_.port());
  CurlResult r = curl_fetch("http://fapi.exchange.test/fapi/v1/time", through(proxy.url("socks5h")));
  ASSERT_EQ(r.code, CURLE_OK) << r.error;
  EXPECT_EQ(r.body, "via /fapi/v1/time");
  EXPECT_EQ(proxy.requests().at(0).host, "fapi.exchange.test");
  EXPECT_EQ(proxy.requests().at(0).port, 80);

  CurlResult unknown = curl_fetch("http://unrouted.test/", through(proxy.url("socks5h")));
  EXPECT_EQ(unknown.code, CURLE_PROXY);
  EXPECT_EQ(unknown.proxy_error, CURLPX_REPLY_HOST_UNREACHABLE);
}

TEST_F(Socks5ProxyTest, UserPasswordAuthentication) {
  Socks5Proxy proxy({.credentials = ProxyCredentials{"alice", "s3cret"}});
  struct Case {
    const char* name;
    std::string userpwd;
    CURLcode code;
    long proxy_error;
  };
  const Case cases[] = {
      {"right credentials", "alice:s3cret", CURLE_OK, CURLPX_OK},
      {"wrong password", "alice:guess", CURLE_PROXY, CURLPX_USER_REJECTED},
      {"no credentials offered", "", CURLE_PROXY, CURLPX_NO_AUTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurlResult r = curl_fetch(http_.url("/", "localhost"), through(proxy.url("socks5h"), c.userpwd));
    EXPECT_EQ(r.code, c.code) << r.error;
    EXPECT_EQ(r.proxy_error, c.proxy_error);
  }
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].credentials, (ProxyCredentials{"alice", "s3cret"}));
  EXPECT_TRUE(offered(requests[0], 0x02));
  EXPECT_EQ(requests[0].host, "localhost");
  EXPECT_EQ(requests[1].credentials, (ProxyCredentials{"alice", "guess"}));
  EXPECT_EQ(requests[1].command, 0);  // never got to the request
  EXPECT_FALSE(offered(requests[2], 0x02));
}

TEST_F(Socks5ProxyTest, ScriptedFaults) {
  Socks5Proxy proxy;
  using K = Socks5Fault::Kind;
  struct Case {
    const char* name;
    Socks5Fault fault;
    long proxy_error;
  };
  const Case cases[] = {
      {"refused", Socks5Fault::reply_code(0x05), CURLPX_REPLY_CONNECTION_REFUSED},
      {"general failure", Socks5Fault::reply_code(0x01), CURLPX_REPLY_GENERAL_SERVER_FAILURE},
      {"not allowed", Socks5Fault::reply_code(0x02), CURLPX_REPLY_NOT_ALLOWED},
      {"network unreachable", Socks5Fault::reply_code(0x03), CURLPX_REPLY_NETWORK_UNREACHABLE},
      {"TTL expired", Socks5Fault::reply_code(0x06), CURLPX_REPLY_TTL_EXPIRED},
      {"no acceptable method", Socks5Fault::of(K::NoAcceptableMethod), CURLPX_NO_AUTH},
      {"auth failure", Socks5Fault::of(K::AuthFailure), CURLPX_USER_REJECTED},
      {"closed after greeting", Socks5Fault::of(K::CloseAfterGreeting), CURLPX_CLOSED},
      {"closed after request", Socks5Fault::of(K::CloseAfterRequest), CURLPX_CLOSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxy.fail_next(c.fault);
    CurlResult r = curl_fetch(http_.url("/", "localhost"), through(proxy.url("socks5h"), "u:p"));
    EXPECT_EQ(r.code, CURLE_PROXY) << r.error;
    EXPECT_EQ(r.proxy_error, c.proxy_error) << r.error;
  }
  EXPECT_EQ(curl_fetch(http_.url("/", "localhost"), through(proxy.url("socks5h"))).code, CURLE_OK);
  EXPECT_EQ(proxy.requests().size(), std::size(cases) + 1);
}

TEST_F(Socks5ProxyTest, RefusedTargetIsReportedAsRefused) {
  // A port with nothing listening: open a server, note its port, stop it.
  std::uint16_t closed_port = 0;
  {
    HttpServer gone;
    closed_port = gone.port();
  }
  Socks5Proxy proxy;
  CurlResult r = curl_fetch("http://127.0.0.1:" + std::to_string(closed_port) + "/",
                            through(proxy.url("socks5")));
  EXPECT_EQ(r.code, CURLE_PROXY);
  EXPECT_EQ(r.proxy_error, CURLPX_REPLY_CONNECTION_REFUSED);
}

}  // namespace
}  // namespace qv::testing
