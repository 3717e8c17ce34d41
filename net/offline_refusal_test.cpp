// The offline switch: with it set, neither the HTTP client nor the websocket
// connect reaches a loopback peer; cleared, the same call does. The peer's
// count after the second call shows the first never arrived.
#include "base/offline.hpp"
#include "net/http/http_client.hpp"
#include "testing/run_coro.hpp"
#include "net/ws/ws_connection.hpp"

#include <gtest/gtest.h>

#include "testing/http_server.hpp"
#include "testing/ws_server.hpp"

namespace qv::net {
namespace {

using namespace std::chrono_literals;

class OfflineSwitch : public ::testing::Test {
 protected:
  void TearDown() override { set_network_offline(false); }
};

TEST_F(OfflineSwitch, HttpClientRefusesBeforeConnecting) {
  qv::testing::HttpServer server;
  server.enqueue("/a", qv::testing::HttpResponse::json(200, "{}"));
  server.enqueue("/a", qv::testing::HttpResponse::json(200, "{}"));
  auto client = http::HttpClient::create({});

  set_network_offline(true);
  http::Outcome refused = client->send({.url = server.url("/a")});
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->text, kOfflineRefusal);
  EXPECT_EQ(refused.error->url, server.url("/a"));
  EXPECT_FALSE(refused.head);

  set_network_offline(false);
  http::Outcome sent = client->send({.url = server.url("/a")});
  ASSERT_FALSE(sent.error) << sent.error->text;
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.connections(), 1u);
}

TEST_F(OfflineSwitch, WebsocketConnectRefusesBeforeConnecting) {
  qv::testing::WsServer server;
  qv::testing::CoroRunner runner;
  auto connect = [&]() -> Task<std::expected<net::WsConnection, NetError>> {
    co_return co_await net::connect_websocket(system_clock(), "127.0.0.1", server.url("/ws"), {}, std::nullopt);
  };

  set_network_offline(true);
  auto refused = runner.run(connect());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NetError::Kind::Stream);
  EXPECT_EQ(refused.error().text(), kOfflineRefusal);

  set_network_offline(false);
  auto opened = runner.run(connect());
  ASSERT_TRUE(opened) << to_string(opened.error());
  ASSERT_TRUE(server.accept(5s));
  EXPECT_EQ(server.upgrades().size(), 1u);
}

}  // namespace
}  // namespace qv::net
