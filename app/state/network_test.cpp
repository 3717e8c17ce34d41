#include "app/state/network.hpp"

#include <gtest/gtest.h>


namespace qv::app {
namespace {

TEST(NetworkTest, ReadsTheSavedForm) {
  auto n = json::read<Network>(R"({"proxy":null,"server_url":null,"trade_fetch_mode":{"type":"Server","x":1}})");
  ASSERT_TRUE(n.has_value()) << n.error().to_string();
  EXPECT_EQ(n->trade_fetch_mode, TradeFetchMode::Server);
  EXPECT_FALSE(n->server_url.has_value());

  auto missing = json::read<Network>(R"({"proxy":null,"server_url":null})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().to_string().starts_with("missing field `trade_fetch_mode`"));
  auto unknown = json::read<Network>(R"({"trade_fetch_mode":{"type":"exchange"}})");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(unknown.error().to_string().starts_with("unknown variant `exchange`")) << unknown.error().to_string();
}

TEST(NetworkTest, AddressChecks) {
  struct Case {
    std::string text;
    bool valid, local, insecure;
  };
  for (const Case& c : {Case{"wss://feed.example", true, false, false}, Case{"ftp://feed.example", false, false, false},
                        Case{"feed.example:8443", false, false, false}, Case{"https://", false, false, false},
                        Case{"http://LocalHost:9", true, true, false}, Case{"ws://127.3.2.1", true, true, false},
                        Case{"http://[::1]:80", true, true, false}, Case{"http://10.0.0.5", true, false, true},
                        Case{"ws://feed.example", true, false, true}, Case{"https://10.0.0.5", true, false, false},
                        Case{"not a url", false, false, false}}) {
    EXPECT_EQ(is_valid_server_url(c.text), c.valid) << c.text;
    EXPECT_EQ(is_local_server_url(c.text), c.local) << c.text;
    EXPECT_EQ(is_insecure_remote_server_url(c.text), c.insecure) << c.text;
  }
}

TEST(NetworkTest, StripAndOfficialHosts) {
  EXPECT_EQ(strip_server_url_scheme("  wss://quorvane.example:8787/// "), "quorvane.example:8787");
  EXPECT_EQ(strip_server_url_scheme("ws://wss://host"), "wss://host");
  EXPECT_EQ(strip_server_url_scheme("WSS://host"), "WSS://host");
  EXPECT_TRUE(is_official_server_host("https://feed.quorvane.example/"));
  EXPECT_TRUE(is_official_server_host("203.0.113.10:8787"));
  EXPECT_FALSE(is_official_server_host("feed.quorvane.example/v1"));
  EXPECT_FALSE(is_official_server_host("quorvane.example:9000"));
}

TEST(NetworkTest, MigrationOfServerAddresses) {
  struct Case {
    std::optional<std::string> before;
    TradeFetchMode mode_before;
    std::string after;
    TradeFetchMode mode_after;
  };
  const std::string def(kDefaultServerUrl);
  for (const Case& c :
       {Case{"quorvane.example", TradeFetchMode::Exchange, def, TradeFetchMode::Exchange},
        Case{"http://203.0.113.10:8787", TradeFetchMode::Off, def, TradeFetchMode::Off},
        Case{"feed.quorvane.example", TradeFetchMode::Exchange, "feed.quorvane.example", TradeFetchMode::Exchange},
        Case{"  ", TradeFetchMode::Exchange, def, TradeFetchMode::Server},
        Case{std::nullopt, TradeFetchMode::Off, def, TradeFetchMode::Server},
        Case{"wss://mine.example", TradeFetchMode::Off, "wss://mine.example", TradeFetchMode::Off}}) {
    Network n;
    n.server_url = c.before;
    n.trade_fetch_mode = c.mode_before;
    n.migrate_server_url();
    EXPECT_EQ(n.server_url, c.after) << c.before.value_or("<none>");
    EXPECT_EQ(n.trade_fetch_mode, c.mode_after) << c.before.value_or("<none>");
  }
}

TEST(NetworkTest, DefaultNetworkTakesTheServerFromTheSwitches) {
  Switches switches;
  switches.server_url = "  http://127.0.0.1:5000 ";
  EXPECT_EQ(default_network(switches).server_url, "http://127.0.0.1:5000");
  for (std::optional<std::string> v : {std::optional<std::string>(), std::optional<std::string>("   "),
                                       std::optional<std::string>("http://\xff")}) {
    switches.server_url = v;
    Network n = default_network(switches);
    EXPECT_EQ(n.server_url, std::string(kDefaultServerUrl));
    EXPECT_FALSE(n.proxy.has_value());
    EXPECT_EQ(n.trade_fetch_mode, TradeFetchMode::Exchange);
  }
}

}  // namespace
}  // namespace qv::app
