#include "app/account/auth_client.hpp"

#include <gtest/gtest.h>

#include "testing/http_server.hpp"

namespace qv::app {
namespace {

using testing::HttpResponse;

TEST(AuthClientTest, ServerHttpBaseUrl) {
  struct Case {
    std::string address;
    std::string base;
  };
  for (const Case& c : {Case{" wss://host:9443/ ", "https://host:9443"}, Case{"ws://10.0.0.5:8080", "http://10.0.0.5:8080"},
                        Case{"host:8080", "http://host:8080"}, Case{"https://host///", "https://host"},
                        Case{"WS://host", "WS://host"}, Case{"https://host/api/", "https://host/api"}}) {
    EXPECT_EQ(server_http_base_url(c.address), c.base) << c.address;
  }
}

constexpr const char* kPassword = "pw-123";

std::expected<TokenResponse, AccountServiceError> sign_in(const std::string& server) {
  return auth_login_blocking(server, "a@b.c", SecretString(kPassword), "dev_1", std::nullopt);
}

TEST(AuthClientTest, ReadsTheTokenReply) {
  testing::HttpServer server;
  server.enqueue("/v1/auth/login",
                 HttpResponse::json(200, R"({"access_token":"at","refresh_token":"rt","expires_in":900,"username":"al",)"
                                         R"("replaced":true,"extra":{"x":[1]},"user":{"id":"u1","email":"a@b.c",)"
                                         R"("display_name":"Al","email_verified":true,"status":"active",)"
                                         R"("permissions":["feed.live.read","account.sessions.manage"]}})"));
  auto tokens = sign_in(server.url("/"));
  ASSERT_TRUE(tokens.has_value()) << tokens.error();
  EXPECT_EQ(tokens->access_token.expose(), "at");
  EXPECT_EQ(tokens->refresh_token.expose(), "rt");
  EXPECT_EQ(tokens->username, "al");
  EXPECT_TRUE(tokens->replaced);
  ASSERT_TRUE(tokens->user.has_value());
  EXPECT_EQ(tokens->user->status, AccountStatus::Active);
  EXPECT_EQ(tokens->user->permissions,
            (std::vector{AccountPermission::FeedLiveRead, AccountPermission::AccountAccessCodesCreate}));
  EXPECT_EQ(tokens->user->authz_version, 0u);
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.target, "/v1/auth/login");
  EXPECT_FALSE(request.header("Authorization").has_value());
  EXPECT_FALSE(request.header("User-Agent").has_value());
}

TEST(AuthClientTest, FailureTexts) {
  struct Case {
    HttpResponse reply;
    std::string error;
  };
  const std::vector<Case> cases = {
      {HttpResponse::json(401, R"({"message":"invalid token"})"), "invalid token"},
      {HttpResponse::text(500, "upstream down"), "auth 500 Internal Server Error: upstream down"},
      {HttpResponse::json(502, R"({"message":""})"), R"(auth 502 Bad Gateway: {"message":""})"},
      {HttpResponse::json(403, R"({"message":7})"), R"(auth 403 Forbidden: {"message":7})"},
      {HttpResponse::json(200, ""), "auth json: "},
      {HttpResponse::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":1,"username":"u"})"),
       "auth json: missing field `replaced`"},
      {HttpResponse::json(200, R"({"refresh_token":"r","expires_in":1,"replaced":false})"),
       "auth json: missing field `access_token`"},
      {HttpResponse::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":1,"username":"u",)"
                               R"("replaced":false,"user":{"id":"i","email":"e","display_name":"d",)"
                               R"("email_verified":true,"status":"Active"}})"),
       "auth json: unknown variant `Active`"},
  };
  for (const Case& c : cases) {
    testing::HttpServer server;
    server.enqueue("/v1/auth/login", c.reply);
    auto tokens = sign_in(server.url("/"));
    ASSERT_FALSE(tokens.has_value()) << c.error;
    EXPECT_TRUE(tokens.error().starts_with(c.error)) << tokens.error();
    EXPECT_EQ(tokens.error().find(kPassword), std::string::npos);
  }
}

TEST(AuthClientTest, TransportFailureNamesTheOperation) {
  auto tokens = sign_in("http://127.0.0.1:1");
  ASSERT_FALSE(tokens.has_value());
  EXPECT_TRUE(tokens.error().starts_with("login: error trying to connect: ")) << tokens.error();
}

TEST(AuthClientTest, CredentialsNeverGoOverPlainHttpToARemoteHost) {
  for (const char* server : {"http://192.0.2.1:9", "ws://accounts.example", "accounts.example:8080"}) {
    auto tokens = sign_in(server);
    ASSERT_FALSE(tokens.has_value());
    EXPECT_EQ(tokens.error(), "login: refusing to send credentials over plain HTTP to a remote host") << server;
  }
}

TEST(AuthClientTest, AccountCallsIgnoreTheProxy) {
  testing::HttpServer server;
  server.enqueue("/v1/auth/login", HttpResponse::json(200, R"({"access_token":"a","refresh_token":"r",)"
                                                           R"("expires_in":1,"username":"u","replaced":false})"));
  Network network;
  network.proxy = net::Proxy{net::ProxyScheme::Http, "127.0.0.1", 1, std::nullopt};
  auto tokens = auth_login_blocking(server.url("/"), "a@b.c", SecretString("pw"), "dev_1", network);
  EXPECT_TRUE(tokens.has_value()) << tokens.error();
}

}  // namespace
}  // namespace qv::app
