#include "net/proxy.hpp"

#include <gtest/gtest.h>

#include "net/url.hpp"
#include "testing/log_capture.hpp"

namespace qv::net {
namespace {

Proxy make(ProxyScheme scheme, std::string host, std::uint16_t port, std::optional<ProxyAuth> auth = std::nullopt) {
  return Proxy{scheme, std::move(host), port, std::move(auth)};
}
ProxyAuth auth(std::string user, std::string pass) { return ProxyAuth{std::move(user), SecretString(pass)}; }

TEST(ProxyChecks, FirstFailingRuleWins) {
  struct Case {
    std::string host;
    std::uint16_t port;
    std::optional<std::pair<std::string, std::string>> creds;
    std::string expected;  // "" = accepted
  };
  const Case cases[] = {
      {"   ", 0, {}, "Proxy host missing"},
      {"   ", 8080, {}, "Proxy host missing"},
      {"proxy.lan", 0, {}, "Proxy port must be in range 1-65535"},
      {" 10.0.0.1 ", 8080, {}, ""},
      {"bad host", 8080, {}, "Invalid proxy components: invalid domain character"},
      {"user@evil.example", 8080, {}, "Invalid proxy components: invalid domain character"},
      {"[::1", 8080, {}, "Invalid proxy components: invalid IPv6 address"},
      {"999.1.1.1", 8080, {}, "Invalid proxy components: invalid IPv4 address"},
  };
  for (const auto& c : cases) {
    auto r = Proxy::validate(ProxyScheme::Http, c.host, c.port, std::nullopt);
    if (c.expected.empty()) {
      ASSERT_TRUE(r) << c.host << ": " << r.error();
      EXPECT_EQ(r->host, "10.0.0.1");
    } else {
      ASSERT_FALSE(r) << c.host;
      EXPECT_EQ(r.error(), c.expected) << c.host;
    }
  }
}

TEST(ProxyChecks, CredentialTexts) {
  struct Case {
    std::string user, pass, expected;
  };
  const Case cases[] = {
      {"a:b", "x", "Proxy username cannot contain ':'"},
      {"bob\n", "x", "Proxy username cannot contain CR or LF characters"},
      {"", "", "Proxy username cannot be empty"},
      {"bob", "", "Proxy password cannot be empty"},
      {"bob", "pa\rss", "Proxy password cannot contain CR or LF characters"},
      {" ", "a:b", ""},
  };
  for (const auto& c : cases) {
    auto r = ProxyAuth::create(c.user, SecretString(c.pass));
    EXPECT_EQ(r ? std::string() : r.error(), c.expected) << c.user;
  }
}

TEST(ProxyJson, AuthIsReadCheckedAndNeverWritten) {
  auto p = json::read<Proxy>(R"({"scheme":"Socks5h","host":"h","port":1080,"auth":{"username":"u","password":"p"}})");
  ASSERT_TRUE(p) << p.error().to_string();
  ASSERT_TRUE(p->auth);
  EXPECT_EQ(p->auth->password.expose(), "p");
  EXPECT_EQ(json::write(*p), R"({"scheme":"Socks5h","host":"h","port":1080,"auth":null})");
  auto back = json::read<Proxy>(json::write(*p));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->auth);

  auto bad = json::read<Proxy>(R"({"scheme":"Http","host":"h","port":1,"auth":{"username":"u","password":""}})");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().to_string().find("Proxy password cannot be empty"), std::string::npos);
}

TEST(ProxyUrls, TextForms) {
  EXPECT_EQ(make(ProxyScheme::Socks5, "  ::1 ", 1080).plain_url(), "socks5://[::1]:1080");
  EXPECT_EQ(make(ProxyScheme::Socks5, "[::1]", 1080).plain_url(), "socks5://[::1]:1080");
  EXPECT_EQ(make(ProxyScheme::Http, "Proxy.Lan", 3128).plain_url(), "http://Proxy.Lan:3128");
  EXPECT_EQ(connect_authority("2001:db8::1", 443), "[2001:db8::1]:443");
  EXPECT_EQ(format_proxy_host("\u3000host\u00a0"), "host");

  auto with = make(ProxyScheme::Https, "h", 8443, auth("secret-user", "secret-pass"));
  EXPECT_EQ(with.redacted_url(), "https://***:***@h:8443");
  EXPECT_EQ(fmt::format("{}", with), "https://***:***@h:8443");
  EXPECT_EQ(with.plain_url(), "https://h:8443");
}

TEST(ProxyUrls, FullUrlEncodesCredentialsAndNormalisesHosts) {
  struct Case {
    Proxy proxy;
    std::string expected;
  };
  Case cases[] = {
      {make(ProxyScheme::Socks5, "h", 1080, auth("a@b", "c:d")), "socks5://a%40b:c%3Ad@h:1080"},
      {make(ProxyScheme::Http, "EXAMPLE.com", 80), "http://example.com"},
      {make(ProxyScheme::Https, "example.com", 443), "https://example.com"},
      {make(ProxyScheme::Socks5h, "Example.COM", 1080), "socks5h://Example.COM:1080"},
      {make(ProxyScheme::Http, "0x7f.1", 8080), "http://127.0.0.1:8080"},
      {make(ProxyScheme::Http, "::ffff:1.2.3.4", 1), "http://[::ffff:102:304]:1"},
      {make(ProxyScheme::Http, "h", 1, auth("", "")), "http://h:1"},
      {make(ProxyScheme::Http, "h", 1, auth("u", "")), "http://u@h:1"},
  };
  for (auto& c : cases) {
    auto url = c.proxy.full_url();
    ASSERT_TRUE(url) << c.expected << ": " << url.error();
    EXPECT_EQ(*url, c.expected);
  }
}

TEST(ProxyUrls, EmptyHostFallsBackToPlainUrlWithWarning) {
  qv::testing::LogCapture logs;
  auto p = make(ProxyScheme::Socks5, "  ", 1080, auth("u", "p"));
  auto full = p.full_url();
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "Invalid proxy components: empty host");
  EXPECT_EQ(p.to_url_string(), "socks5://:1080");
  EXPECT_TRUE(logs.contains("Proxy::to_url_string fallback: Invalid proxy components: empty host"));
  EXPECT_FALSE(logs.contains("p@"));
}

TEST(ProxyAuthHeader, Base64OfUserColonPassword) {
  EXPECT_FALSE(proxy_basic_auth_header(std::nullopt));
  EXPECT_EQ(proxy_basic_auth_header(auth("alice", "s3cret"))->expose(), "Basic YWxpY2U6czNjcmV0");
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("foo"), "Zm9v");
}

TEST(WebsocketUrls, ParseAndRedact) {
  auto u = parse_url("WSS://Stream.Example.com/ws/a?streams=x&token=abc");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "wss");
  EXPECT_EQ(u->host, "stream.example.com");
  EXPECT_EQ(u->port_or_known_default(), 443);
  EXPECT_EQ(u->path, "/ws/a");
  EXPECT_EQ(u->query, "streams=x&token=abc");
  EXPECT_EQ(u->redacted(), "wss://stream.example.com/ws/a?streams=***&token=***");

  auto with_user = parse_url("https://user:pw@h:8443");
  ASSERT_TRUE(with_user);
  EXPECT_EQ(with_user->path, "/");
  EXPECT_EQ(with_user->redacted(), "https://h:8443/");
  EXPECT_EQ(parse_url("ws://h:99999/").error(), "invalid port number");
  EXPECT_EQ(parse_url("not a url").error(), "relative URL without a base");
  EXPECT_FALSE(parse_url("foo://h/")->port_or_known_default());
}

TEST(WebsocketUrls, ServerNames) {
  for (auto ok : {"example.com", "127.0.0.1", "::1", "[::1]", "a-b.c_d.example."}) EXPECT_TRUE(is_valid_server_name(ok)) << ok;
  for (auto bad : {"", "exa mple.com", "-a.com", "a..b", "a/b"}) EXPECT_FALSE(is_valid_server_name(bad)) << bad;
}

}  // namespace
}  // namespace qv::net
