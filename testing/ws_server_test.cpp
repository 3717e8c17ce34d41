// WsServer (ws and wss) against the Beast test client from ws_connect().
#include "testing/ws_server.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"
#include "testing/ws_client.hpp"

namespace qv::testing {
namespace {

using namespace std::chrono_literals;
using Kind = WsEvent::Kind;
constexpr auto kWait = 5s;

// The next event is the end of the connection without a closing handshake.
void expect_dropped(WsPeer& peer) {
  auto end = peer.next(kWait);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, Kind::Error) << to_string(end->kind) << ": " << end->data;
}

class WsServerTest : public ::testing::TestWithParam<bool> {
 protected:
  WsServerTest()
      : ca_(dir_.path()),
        server_(GetParam() ? WsServer::Options{.tls = ca_.issue()} : WsServer::Options{}) {}

  // Connects a client to `path` and returns both ends.
  std::pair<std::unique_ptr<WsPeer>, std::shared_ptr<WsPeer>> connect(
      const std::string& path = "/ws", Headers headers = {}) {
    auto client = ws_connect(server_.url(path), {.ca_file = ca_.cert_file(), .headers = headers});
    EXPECT_TRUE(client) << client.error().message;
    if (!client) return {};
    std::shared_ptr<WsPeer> server_end = server_.accept(kWait);
    EXPECT_TRUE(server_end);
    return {std::move(*client), server_end};
  }

  TempDir dir_;
  TestCa ca_;
  WsServer server_;
};

INSTANTIATE_TEST_SUITE_P(PlainAndTls, WsServerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "wss" : "ws"; });

TEST_P(WsServerTest, RecordsTheUpgradeAndExchangesMessages) {
  auto [client, peer] = connect("/stream?streams=btcusdt@aggTrade", {{"X-Client", "qv"}});
  ASSERT_TRUE(client && peer);
  EXPECT_EQ(peer->request().target, "/stream?streams=btcusdt@aggTrade");
  EXPECT_EQ(peer->request().header("x-client"), "qv");
  EXPECT_EQ(peer->request().header("Upgrade"), "websocket");
  EXPECT_EQ(server_.upgrades().size(), 1u);

  client->send_text(R"({"method":"SUBSCRIBE","id":1})");
  client->send_binary(std::string("\x00\x01\xff", 3));
  auto text = peer->next(kWait);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->kind, Kind::Text);
  EXPECT_EQ(text->data, R"({"method":"SUBSCRIBE","id":1})");
  auto binary = peer->next(kWait);
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->kind, Kind::Binary);
  EXPECT_EQ(binary->data, std::string("\x00\x01\xff", 3));

  const std::string big(100000, 'q');
  peer->send_text(R"({"stream":"btcusdt@aggTrade","data":{"p":"42000.1"}})");
  peer->send_binary(big);
  auto first = client->next(kWait);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, Kind::Text);
  EXPECT_EQ(first->data, R"({"stream":"btcusdt@aggTrade","data":{"p":"42000.1"}})");
  auto second = client->next(Kind::Binary, kWait);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->data, big);
}

TEST_P(WsServerTest, PingsAreAnsweredBothWays) {
  auto [client, peer] = connect();
  ASSERT_TRUE(client && peer);
  peer->ping("hb-1");
  auto seen = client->next(Kind::Ping, kWait);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->data, "hb-1");
  auto pong = peer->next(Kind::Pong, kWait);
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->data, "hb-1");

  client->ping("hb-2");
  ASSERT_TRUE(peer->next(Kind::Ping, kWait));
  auto back = client->next(Kind::Pong, kWait);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data, "hb-2");
}

TEST_P(WsServerTest, CloseCodesReachTheOtherSide) {
  auto [client, peer] = connect();
  ASSERT_TRUE(client && peer);
  peer->close(4001, "maintenance");
  auto closed = client->next(Kind::Close, kWait);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->code, 4001);
  EXPECT_EQ(closed->data, "maintenance");
  auto echo = peer->next(Kind::Close, kWait);  // the client's answer
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->code, 4001);

  auto [client2, peer2] = connect();
  ASSERT_TRUE(client2 && peer2);
  client2->close(1000, "bye");
  auto by_client = peer2->next(Kind::Close, kWait);
  ASSERT_TRUE(by_client);
  EXPECT_EQ(by_client->code, 1000);
  EXPECT_EQ(by_client->data, "bye");
}

TEST_P(WsServerTest, AbruptDropIsAnErrorWithoutClose) {
  auto [client, peer] = connect();
  ASSERT_TRUE(client && peer);
  peer->send_text("last words");
  peer->drop();
  auto first = client->next(kWait);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data, "last words");
  expect_dropped(*client);
}

TEST_P(WsServerTest, SilentServerNeitherReadsNorAnswers) {
  auto [client, peer] = connect();
  ASSERT_TRUE(client && peer);
  peer->go_silent();
  peer->send_text("queued behind the silence");  // never sent
  client->ping("anyone?");
  client->send_text("hello?");
  // Nothing comes back while the connection stays open...
  EXPECT_FALSE(client->next(300ms));
  EXPECT_FALSE(peer->next(Kind::Text, 100ms));
  // ...until the server drops it: the client sees the drop, not a close.
  peer->drop();
  expect_dropped(*client);
}

TEST_P(WsServerTest, FragmentsArriveAsOneMessage) {
  auto [client, peer] = connect();
  ASSERT_TRUE(client && peer);
  peer->send_fragments({R"({"e":"depthUpdate",)", R"("b":[["42000.1","1.5"]],)", R"("a":[]})"});
  auto msg = client->next(kWait);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->kind, Kind::Text);
  EXPECT_EQ(msg->data, R"({"e":"depthUpdate","b":[["42000.1","1.5"]],"a":[]})");
}

TEST_P(WsServerTest, HandMadeFramesReachTheClient) {
  auto [client, peer] = connect();
  ASSERT_TRUE(client && peer);
  peer->send_raw(ws_frame(0x1, "raw text"));
  auto msg = client->next(kWait);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->data, "raw text");
  // A masked frame from a server breaks the protocol: the client gives up.
  peer->send_raw(ws_frame(0x1, "masked", true, 0x11223344));
  expect_dropped(*client);
}

TEST(WsServer, UpgradeCanBeAnsweredWithAnHttpError) {
  WsServer server;
  server.reject_next(HttpResponse::json(429, R"({"code":-1003})"));
  auto refused = ws_connect(server.url("/ws"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, 429);
  EXPECT_EQ(refused.error().body, R"({"code":-1003})");

  auto accepted = ws_connect(server.url("/ws"));  // the rejection was one-shot
  ASSERT_TRUE(accepted) << accepted.error().message;
  EXPECT_TRUE(server.accept(kWait));
  EXPECT_EQ(server.upgrades().size(), 2u);

  server.reject_all(HttpResponse::text(403, "forbidden"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ws_connect(server.url("/ws")).error().status, 403);
}

TEST(WsServer, OnAcceptRunsForEachConnection) {
  WsServer server;
  server.set_on_accept([](WsPeer& peer) { peer.send_text("welcome " + peer.request().target); });
  for (const char* path : {"/a", "/b"}) {
    auto client = ws_connect(server.url(path));
    ASSERT_TRUE(client) << client.error().message;
    auto hello = (*client)->next(kWait);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->data, std::string("welcome ") + path);
  }
}

TEST(WsServer, WssClientRefusesAnUntrustedCertificate) {
  TempDir dir;
  TestCa trusted(dir.path());
  TestCa stranger(dir.path(), "stranger");
  WsServer server({.tls = stranger.issue()});
  auto client = ws_connect(server.url("/ws"), {.ca_file = trusted.cert_file(), .headers = {}});
  ASSERT_FALSE(client);
  EXPECT_NE(client.error().message.find("TLS handshake"), std::string::npos)
      << client.error().message;
}

TEST(WsServer, StopEndsConnectionsAndLeavesPeersUsable) {
  auto server = std::make_unique<WsServer>();
  auto client = ws_connect(server->url("/ws"));
  ASSERT_TRUE(client) << client.error().message;
  std::shared_ptr<WsPeer> peer = server->accept(kWait);
  ASSERT_TRUE(peer);
  server.reset();
  expect_dropped(**client);
  peer->send_text("after stop");  // does nothing, and does not hang or leak
  EXPECT_FALSE(peer->next(10ms));
}

}  // namespace
}  // namespace qv::testing
