#include "app/account/account_state.hpp"

#include <gtest/gtest.h>

#include <map>

#include "app/state/state.hpp"
#include "domain/secrets.hpp"
#include "platform/credential_store.hpp"
#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

class MemoryBackend final : public platform::CredentialBackend {
 public:
  std::expected<std::optional<SecretString>, platform::CredentialError> read(std::string_view service,
                                                                             std::string_view account) override {
    auto it = entries.find(key(service, account));
    if (it == entries.end()) return std::optional<SecretString>();
    return std::optional<SecretString>(SecretString(it->second));
  }
  std::expected<void, platform::CredentialError> write(std::string_view service, std::string_view account,
                                                       std::string_view secret) override {
    entries[key(service, account)] = std::string(secret);
    return {};
  }
  std::expected<void, platform::CredentialError> remove(std::string_view service, std::string_view account) override {
    entries.erase(key(service, account));
    return {};
  }
  std::map<std::string, std::string> entries;

 private:
  static std::string key(std::string_view service, std::string_view account) {
    return std::string(service) + "\n" + std::string(account);
  }
};

class ConnectionSettingsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Switches switches = testing::data_switches(dir.path());
  MemoryBackend backend;
  domain::SecretStore secrets{backend, switches};
};

TEST_F(ConnectionSettingsTest, ServerAddressAndTradeSource) {
  struct Case {
    const char* name;
    std::optional<std::string> env;
    std::optional<Network> saved;
    std::string server_url;
    TradeFetchMode mode;
  };
  Network blank;
  blank.server_url = "   ";
  Network off;
  off.server_url = "wss://other.example";
  off.trade_fetch_mode = TradeFetchMode::Off;
  const Case cases[] = {
      {"blank environment", "   ", std::nullopt, std::string(kDefaultServerUrl), TradeFetchMode::Exchange},
      {"environment address", " wss://mine.example ", std::nullopt, "wss://mine.example", TradeFetchMode::Exchange},
      {"saved blank address", std::nullopt, blank, std::string(kDefaultServerUrl), TradeFetchMode::Server},
      {"saved Off", std::nullopt, off, "wss://other.example", TradeFetchMode::Exchange},
  };
  for (const auto& c : cases) {
    switches.server_url = c.env;
    State state;
    if (c.saved) state.network = *c.saved;
    const LoadedConnection loaded = load_connection_settings(c.saved ? &state : nullptr, secrets, switches);
    EXPECT_EQ(loaded.settings.network.server_url, c.server_url) << c.name;
    EXPECT_EQ(loaded.settings.network.trade_fetch_mode, c.mode) << c.name;
  }
}

TEST_F(ConnectionSettingsTest, DefaultProxyTakesStoredCredentials) {
  const LoadedConnection plain = load_connection_settings(nullptr, secrets, switches);
  ASSERT_TRUE(plain.settings.network.proxy);
  EXPECT_EQ(plain.settings.network.proxy->to_url_string(), "http://127.0.0.1:7890");
  EXPECT_FALSE(plain.settings.network.proxy->auth);

  auto auth = net::ProxyAuth::create("alice", SecretString("s3cret"));
  ASSERT_TRUE(auth) << auth.error();
  auto with_auth = net::Proxy::validate(net::ProxyScheme::Http, "127.0.0.1", 7890, *auth);
  ASSERT_TRUE(with_auth) << with_auth.error();
  secrets.save_proxy_auth(*with_auth);
  const LoadedConnection loaded = load_connection_settings(nullptr, secrets, switches);
  ASSERT_TRUE(loaded.settings.network.proxy && loaded.settings.network.proxy->auth);
  EXPECT_EQ(loaded.settings.network.proxy->auth->username, "alice");
}

TEST_F(ConnectionSettingsTest, StoredSessionStartsARestoreAndABareTokenDoesNot) {
  const std::string server(kDefaultServerUrl);
  domain::ServerSession session{SecretString("refresh-1"), "dev_123456789", "bob"};
  secrets.save_server_session(server, session);
  LoadedConnection loaded = load_connection_settings(nullptr, secrets, switches);
  ASSERT_TRUE(loaded.stored_session);
  AccountRestore restore = restore_account_panel(loaded.settings, loaded.stored_session);
  EXPECT_TRUE(restore.pending_restore);
  EXPECT_TRUE(restore.panel.restoring);
  EXPECT_EQ(restore.panel.account_status, "正在恢复登录…");
  EXPECT_EQ(restore.panel.login_username_input, "bob");
  EXPECT_EQ(restore.refresh_token, "refresh-1");
  EXPECT_EQ(restore.username, "bob");

  secrets.store_server_secret(server, "bare-token");
  loaded = load_connection_settings(nullptr, secrets, switches);
  EXPECT_FALSE(loaded.stored_session);
  ASSERT_TRUE(loaded.settings.session_token);
  EXPECT_EQ(loaded.settings.session_token->expose(), "bare-token");
  restore = restore_account_panel(loaded.settings, loaded.stored_session);
  EXPECT_FALSE(restore.pending_restore);
  EXPECT_FALSE(restore.refresh_token);
}

}  // namespace
}  // namespace qv::app
