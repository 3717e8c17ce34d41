// The saved-state file in a temporary data folder: first start, a clean
// read, a partly damaged file (kept aside, the rest restored, the kill switch
// engaged when the Lighter safety records are lost), unreadable files, and a
// legacy proxy password moved to the credential store.
#include "app/state/state.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/session/session.hpp"
#include "base/files.hpp"
#include "domain/secrets.hpp"
#include "platform/credential_store.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"
#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

class StateFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path file() const { return dir.path() / "saved-state.json"; }
  void put(std::string_view bytes) { ASSERT_TRUE(atomic_replace(file(), bytes)); }
  std::string realistic() const {
    return testing::file_text(testing::source_path("app/state/testdata/realistic_state.json"));
  }
};

TEST_F(StateFileTest, MissingFileIsAFirstStartAndTouchesNothing) {
  const StateLoad load = load_saved_state_file(dir.path(), 1);
  EXPECT_EQ(load.outcome, StateLoad::Outcome::FirstStart);
  EXPECT_EQ(load.state, State{});
  EXPECT_EQ(load.saved(), nullptr);
  EXPECT_FALSE(load.kill_switch_engaged);
  EXPECT_TRUE(load.notice.empty());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(StateFileTest, CleanFileReadsWithoutBackup) {
  put(realistic());
  const StateLoad load = load_saved_state_file(dir.path(), 1);
  EXPECT_EQ(load.outcome, StateLoad::Outcome::Read);
  ASSERT_NE(load.saved(), nullptr);
  EXPECT_FALSE(load.kill_switch_engaged);
  EXPECT_FALSE(load.state.kill_switch_engaged());
  EXPECT_TRUE(load.notice.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "saved-state_old.json"));
}

// One bad journal entry shape and one bad network record: the other keys are
// kept, the original is copied aside unchanged, the kill switch comes back
// engaged and the notice names both keys.
TEST_F(StateFileTest, SalvagedFileKeepsGoodKeysAndEngagesTheKillSwitch) {
  auto tree = nlohmann::ordered_json::parse(realistic());
  tree["lighter_pending_commands"] = {{"kind", "create"}};  // a record where the list belongs
  tree["network"] = {{"proxy", nullptr}};                   // no trade fetch mode
  const std::string original = tree.dump(2);
  put(original);

  const StateLoad load = load_saved_state_file(dir.path(), 1'734'000'000'000);
  EXPECT_EQ(load.outcome, StateLoad::Outcome::Salvaged);
  ASSERT_EQ(load.reset_keys.size(), 2u);
  EXPECT_EQ(load.reset_keys[0].key, "network");
  EXPECT_EQ(load.reset_keys[1].key, "lighter_pending_commands");
  EXPECT_TRUE(load.kill_switch_engaged);
  EXPECT_TRUE(load.state.kill_switch_engaged());
  EXPECT_EQ(load.state.lighter_trading_safety.engaged_at_ms, std::optional<std::uint64_t>(1'734'000'000'000u));
  EXPECT_TRUE(load.state.lighter_trading_safety.cancel_on_disconnect) << "the rest of the record is kept";
  EXPECT_TRUE(load.state.lighter_pending_commands.empty());
  EXPECT_EQ(load.state.network, Network{});
  EXPECT_EQ(load.state.scale_factor, 1.25f);
  EXPECT_EQ(load.state.open_tabs.size(), 2u);
  EXPECT_EQ(load.state.paper_account.name, "主账户");
  EXPECT_EQ(load.state.lighter_fill_history.size(), 1u);

  ASSERT_TRUE(load.backup);
  EXPECT_EQ(*load.backup, dir.path() / "saved-state_old.json");
  EXPECT_EQ(testing::file_text(*load.backup), original);
  EXPECT_EQ(testing::file_text(file()), original) << "the reader changes nothing";
  EXPECT_FALSE(load.writes_blocked);
  EXPECT_NE(load.notice.find("network、lighter_pending_commands"), std::string::npos) << load.notice;
  EXPECT_NE(load.notice.find("实盘熔断已开启"), std::string::npos);
  EXPECT_NE(load.notice.find("saved-state_old.json"), std::string::npos);

  // Written and read again, the engaged switch stays engaged.
  ASSERT_TRUE(write_saved_state_file(dir.path(), load.state));
  const StateLoad again = load_saved_state_file(dir.path(), 2);
  EXPECT_EQ(again.outcome, StateLoad::Outcome::Read);
  EXPECT_TRUE(again.state.kill_switch_engaged());
  EXPECT_EQ(again.state, load.state);
}

// A repeated key or a bad value elsewhere costs that key; the kill switch
// is only engaged for the Lighter safety records.
TEST_F(StateFileTest, RepeatedNetworkKeyIsReset) {
  put(R"({"network": {"trade_fetch_mode": {"type": "Off"}}, "scale_factor": 1.5,
          "network": {"trade_fetch_mode": {"type": "Off"}}})");
  const StateLoad load = load_saved_state_file(dir.path(), 1);
  EXPECT_EQ(load.outcome, StateLoad::Outcome::Salvaged);
  EXPECT_EQ(load.state.network.trade_fetch_mode, TradeFetchMode::Exchange);
  EXPECT_EQ(load.state.scale_factor, 1.5f);
  EXPECT_FALSE(load.kill_switch_engaged);
  EXPECT_EQ(load.notice.find("实盘熔断"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path() / "saved-state_old.json"));
  EXPECT_TRUE(fs::exists(file()));
}

// Only the two safety records engage the switch when they are lost; the other
// Lighter lists are caches and cost only themselves.
TEST_F(StateFileTest, OnlyTheSafetyRecordsEngageTheKillSwitch) {
  struct Case {
    const char* key;
    nlohmann::ordered_json value;
    bool engages;
  };
  const Case cases[] = {
      {"lighter_trading_safety", {{"kill_switch_engaged", "no"}}, true},
      {"lighter_trading_safety", nlohmann::ordered_json::array({false, nullptr, true, 5, 1}), true},
      {"lighter_pending_commands", nlohmann::ordered_json::array({{{"kind", "create"}}}), true},
      {"lighter_fill_history", nlohmann::ordered_json::array({1}), false},
      {"lighter_accounts", "all", false},
      {"paper_account", nlohmann::ordered_json::array({"rich"}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    testing::TempDir fresh;
    auto tree = nlohmann::ordered_json::parse(realistic());
    tree[c.key] = c.value;
    ASSERT_TRUE(atomic_replace(fresh.path() / "saved-state.json", tree.dump(2)));
    const StateLoad load = load_saved_state_file(fresh.path(), 99);
    EXPECT_EQ(load.outcome, StateLoad::Outcome::Salvaged);
    ASSERT_EQ(load.reset_keys.size(), 1u);
    EXPECT_EQ(load.reset_keys[0].key, c.key);
    EXPECT_EQ(load.kill_switch_engaged, c.engages);
    EXPECT_EQ(load.state.kill_switch_engaged(), c.engages);
    EXPECT_EQ(load.state.lighter_pending_commands.size(), std::string_view(c.key) == "lighter_pending_commands" ? 0u : 3u);
  }
}

// Text that does not parse, is cut short or is not UTF-8 is moved aside
// whole: the defaults apply, with the kill switch engaged.
TEST_F(StateFileTest, UnreadableFilesAreMovedAsideWithoutReplacingEarlierBackups) {
  const std::string text = realistic();
  const std::string cases[] = {
      "{",
      text.substr(0, text.size() / 2),
      std::string(R"({"brand": {"text": "caf)") + "\xC3\x28" + R"("}})",
      std::string("\xEF\xBB\xBF{}"),  // a byte-order mark is not JSON
      "[" + std::string(200, '[') + std::string(200, ']') + "]",
  };
  int n = 0;
  for (const auto& bytes : cases) {
    SCOPED_TRACE(n);
    put(bytes);
    const StateLoad load = load_saved_state_file(dir.path(), 7);
    EXPECT_EQ(load.outcome, StateLoad::Outcome::Unreadable);
    EXPECT_EQ(load.saved(), nullptr);
    EXPECT_TRUE(load.kill_switch_engaged);
    EXPECT_TRUE(load.state.kill_switch_engaged());
    EXPECT_FALSE(fs::exists(file()));
    ASSERT_TRUE(load.backup);
    EXPECT_EQ(load.backup->filename(), n == 0 ? "saved-state_old.json" : "saved-state_old_" + std::to_string(n + 1) + ".json");
    EXPECT_EQ(testing::file_text(*load.backup), bytes);
    EXPECT_NE(load.notice.find("无法读取"), std::string::npos);
    ++n;
  }
}

// When the original cannot be kept aside, nothing replaces it in this run.
TEST_F(StateFileTest, AFailedBackupBlocksTheStateWrites) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  put(R"({"active_tab": "x"})");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  const StateLoad load = load_saved_state_file(dir.path(), 1);
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(load.outcome, StateLoad::Outcome::Salvaged);
  EXPECT_TRUE(load.writes_blocked);
  EXPECT_FALSE(load.backup);
  EXPECT_NE(load.notice.find("未能备份"), std::string::npos);

  testing::FakeClock clock;
  SessionStatus session = SessionStatus::create(std::nullopt, true, clock);
  apply_state_load(session, load);
  EXPECT_FALSE(write_saved_state(session, dir.path(), load.state));
  EXPECT_EQ(testing::file_text(file()), R"({"active_tab": "x"})");
}

TEST_F(StateFileTest, ConfirmingTheNoticeReleasesLiveOrdersButNotTheSwitch) {
  put("{");
  const StateLoad load = load_saved_state_file(dir.path(), 1);
  testing::FakeClock clock;
  SessionStatus session = SessionStatus::create(std::nullopt, true, clock);
  apply_state_load(session, load);
  EXPECT_TRUE(session.live_writes_blocked);
  EXPECT_FALSE(session.state_notice.empty());
  confirm_state_notice(session);
  EXPECT_FALSE(session.live_writes_blocked);
  EXPECT_TRUE(session.state_notice.empty());
  EXPECT_TRUE(load.state.kill_switch_engaged());
}

// A proxy password of an older file goes to the credential store; the file
// written afterwards holds null in its place.
TEST_F(StateFileTest, LegacyProxyPasswordMovesToTheCredentialStore) {
  put(R"({"network": {"proxy": {"scheme": "Http", "host": "10.0.0.2", "port": 3128,
                                 "auth": {"username": "trader", "password": "s3cret-pass"}},
                       "trade_fetch_mode": {"type": "Exchange"}}})");
  const StateLoad load = load_saved_state_file(dir.path(), 1);
  ASSERT_EQ(load.outcome, StateLoad::Outcome::Read);
  platform::MemoryCredentialBackend backend;
  Switches switches = testing::data_switches(dir.path());
  domain::SecretStore secrets(backend, switches);
  EXPECT_TRUE(move_legacy_proxy_auth(load.state, secrets));
  const auto stored = secrets.load_proxy_auth(*load.state.network.proxy);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->username, "trader");
  EXPECT_EQ(stored->password.expose(), "s3cret-pass");

  ASSERT_TRUE(write_saved_state_file(dir.path(), load.state));
  const std::string written = testing::file_text(file());
  EXPECT_EQ(written.find("s3cret-pass"), std::string::npos);
  EXPECT_NE(written.find("\"auth\": null"), std::string::npos);
  EXPECT_FALSE(move_legacy_proxy_auth(load_saved_state_file(dir.path(), 2).state, secrets));
}

// WeCom webhook addresses of an older file go to the credential store, merged
// with what it holds; the file written afterwards holds null in their place.
TEST_F(StateFileTest, LegacyWebhookAddressesMoveToTheCredentialStore) {
  put(R"({"price_alerts": {"defaults": {"wecom_webhook_url": "https://hook.example/send?key=default-key"},
                            "lines": [], "triggered": [], "notices": [], "next_id": 1}})");
  const StateLoad load = load_saved_state_file(dir.path(), 1);
  ASSERT_EQ(load.outcome, StateLoad::Outcome::Read);
  platform::MemoryCredentialBackend backend;
  Switches switches = testing::data_switches(dir.path());
  domain::SecretStore secrets(backend, switches);
  EXPECT_TRUE(move_legacy_webhook_urls(load.state, secrets));

  ASSERT_TRUE(write_saved_state_file(dir.path(), load.state));
  EXPECT_EQ(testing::file_text(file()).find("default-key"), std::string::npos);
  StateLoad again = load_saved_state_file(dir.path(), 2);
  EXPECT_TRUE(again.state.price_alerts.defaults.wecom_webhook_url.empty());
  EXPECT_FALSE(move_legacy_webhook_urls(again.state, secrets));
  domain::load_webhook_urls(secrets, again.state.price_alerts);
  EXPECT_EQ(again.state.price_alerts.defaults.wecom_webhook_url.expose(), "https://hook.example/send?key=default-key");
}

}  // namespace
}  // namespace qv::app
