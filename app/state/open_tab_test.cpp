#include "app/state/open_tab.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <unistd.h>

#include "base/json/value.hpp"
#include "testing/fake_clock.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

namespace qv::app {
namespace {

TEST(OpenWorkspaceTab, ReadingRules) {
  const OpenWorkspaceTab plain = *json::read<OpenWorkspaceTab>(R"({"dashboard": {}})");
  EXPECT_EQ(plain.tab_id, "");
  EXPECT_FALSE(plain.custom_title || plain.template_name || plain.active_pane_id || plain.maximized_dashboard);
  EXPECT_FALSE(plain.dirty);
  EXPECT_TRUE(plain.sync_symbol);
  EXPECT_FALSE(plain.sync_crosshair || plain.sync_time_range);
  EXPECT_EQ(plain.layout_mode, "");
  EXPECT_EQ(plain.dashboard.pane, domain::Pane::starter());

  struct Case {
    const char* text;
    const char* error;  // nullptr: reads as `plain` unless `same` is false
    bool same = true;
  };
  const Case cases[] = {
      {R"({"dashboard": {}, "template_name": null, "custom_title": null, "active_pane_id": null,
           "maximized_dashboard": null})",
       nullptr},
      {R"({"dashboard": {}, "newer": {"x": [null]}})", nullptr, false},
      {R"({"dashboard": {}, "sync_symbol": false})", nullptr, false},
      {R"({"dashboard": {}, "layout_mode": "2x2"})", nullptr, false},
      {"{}", "missing field `dashboard`"},
      {R"({"tab_id": "t", "dirty": true, "layout_mode": "single"})", "missing field `dashboard`"},
      {R"({"dashboard": null})", "invalid type"},
      {R"({"dashboard": {}, "layout_mode": null})", "invalid type"},
      {R"({"dashboard": {}, "tab_id": null})", "invalid type"},
      {R"({"dashboard": {}, "active_pane_id": -1})", "invalid value"},
      {R"({"dashboard": {}, "active_pane_id": 1.0})", "invalid type"},
      {R"({"dashboard": {}, "dirty": false, "dirty": false})", "duplicate field `dirty`"},
      {R"({"dashboard": {}, "maximized_dashboard": 3})", "invalid type"},
      {R"(["", null, null, false, "", true, false, false, null, null, ""])", "invalid length 11"},
      {R"(["", null, null, false, "", true, false, false, null, null, "", {}])", nullptr},
      {R"(["", null, null, false, "", true, false, false, null, null, "", {}, 1])", "fewer elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto tab = json::read<OpenWorkspaceTab>(c.text);
    if (c.error != nullptr) {
      ASSERT_FALSE(tab);
      EXPECT_NE(tab.error().message.find(c.error), std::string::npos) << tab.error().message;
    } else {
      ASSERT_TRUE(tab) << tab.error().to_string();
      EXPECT_EQ(*tab == plain, c.same);
    }
  }

  // Written: the empty id and the unset optional keys are left out, the
  // template name is written as null.
  EXPECT_EQ(json::write(plain),
            R"({"template_name":null,"dirty":false,"layout_mode":"","sync_symbol":true,"sync_crosshair":false,)"
            R"("sync_time_range":false,"dashboard":{"pane":{"Starter":{"link_group":null}},"popout":[],"parked":[]}})");
}

TEST(OpenWorkspaceTab, WritersAndTheNewTab) {
  const qv::testing::FakeClock clock(1'734'000'000'123);
  const OpenWorkspaceTab fresh = OpenWorkspaceTab::create(clock);
  EXPECT_EQ(fresh.tab_id.rfind(fmt::format("tab-{}-1734000000123000000-", ::getpid()), 0), 0u) << fresh.tab_id;
  EXPECT_EQ(fresh.layout_mode, "single");
  EXPECT_TRUE(fresh.sync_symbol && fresh.sync_crosshair);
  EXPECT_FALSE(fresh.sync_time_range || fresh.dirty || fresh.custom_title || fresh.template_name ||
               fresh.active_pane_id || fresh.maximized_dashboard);
  EXPECT_EQ(fresh.dashboard, domain::Dashboard{});
  // Unlike a tab read from {"dashboard": {}}: the crosshair and the id differ.
  OpenWorkspaceTab read_plain = *json::read<OpenWorkspaceTab>(R"({"dashboard": {}})");
  EXPECT_FALSE(read_plain.sync_crosshair);
  read_plain.sync_crosshair = true;
  read_plain.tab_id = fresh.tab_id;
  read_plain.layout_mode = "single";
  EXPECT_EQ(read_plain, fresh);

  // Every optional key set: the compact and pretty forms carry the same keys
  // in the same order, and both read back.
  OpenWorkspaceTab full = fresh;
  full.custom_title = "标题";
  full.template_name = "Scalping";
  full.dirty = true;
  full.active_pane_id = 18446744073709551615u;
  full.maximized_dashboard = domain::Dashboard{};
  full.maximized_layout_mode = "grid4";
  full.dashboard.popout.emplace_back(domain::Pane::starter(), market::Window{1.5f, 2.0f, -3.0f, 4.0f});
  const std::string compact = json::write(full);
  const std::string pretty = json::write(full, json::Style::Pretty);
  EXPECT_EQ(nlohmann::json::parse(compact).dump(), nlohmann::json::parse(pretty).dump());
  EXPECT_EQ(json::written_length(full), compact.size());
  for (const std::string& text : {compact, pretty}) {
    auto back = json::read<OpenWorkspaceTab>(text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, full);
  }
  std::vector<std::string> keys;
  const auto ordered = nlohmann::ordered_json::parse(compact);
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"tab_id", "custom_title", "template_name", "dirty", "layout_mode",
                                            "sync_symbol", "sync_crosshair", "sync_time_range", "active_pane_id",
                                            "maximized_dashboard", "maximized_layout_mode", "dashboard"}));

  // Same tab: by id, or by compact text when an id is empty.
  OpenWorkspaceTab other = full;
  other.dirty = false;
  EXPECT_TRUE(same_open_tab(full, other));
  other.tab_id = "tab-1-1-1";
  EXPECT_FALSE(same_open_tab(full, other));
  OpenWorkspaceTab anonymous = full;
  anonymous.tab_id.clear();
  OpenWorkspaceTab anonymous_twin = anonymous;
  EXPECT_TRUE(same_open_tab(anonymous, anonymous_twin));
  EXPECT_FALSE(same_open_tab(anonymous, full));
  anonymous_twin.dirty = false;
  EXPECT_FALSE(same_open_tab(anonymous, anonymous_twin));
}

TEST(OpenWorkspaceTab, EqualityTakesNanAsEqualAndKeptKeysStrictly) {
  OpenWorkspaceTab a = *json::read<OpenWorkspaceTab>(R"({"dashboard": {"popout": [[{"Starter": {}}, [1, 2, 3, 4]]]}})");
  a.dashboard.popout[0].second.pos_x = std::nanf("");
  a.dashboard.pane = domain::Pane::split(domain::Axis::Vertical, std::nanf(""), domain::Pane::starter(),
                                         domain::Pane::starter());
  OpenWorkspaceTab b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ((IsolatedWindowSnapshot{true, false, a}), (IsolatedWindowSnapshot{true, false, b}));
  a.unknown["later"] = 1;
  b.unknown["later"] = 1.0;
  EXPECT_NE(a, b);
  b.unknown["later"] = 1;
  EXPECT_EQ(a, b);
}

TEST(OpenWorkspaceTab, TabIds) {
  // The process's first id ends in "-1" (checked in a fresh run of this
  // test program, before any other test made an id).
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        const qv::testing::FakeClock clock;
        const std::string id = new_tab_id(clock);
        std::exit(id.ends_with("-1") && !id.ends_with("-11") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  // Ids made at the same instant on several threads all differ.
  const qv::testing::FakeClock clock;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10'000;
  std::vector<std::vector<std::string>> made(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) made[t].push_back(new_tab_id(clock));
      });
    }
  }
  std::vector<std::string> all;
  for (auto& ids : made) all.insert(all.end(), ids.begin(), ids.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), std::size_t{kThreads * kPerThread});
}

TEST(IsolatedWindowSnapshot, ReadingRules) {
  const char* tab = R"({"tab_id": "tab-1-2-3", "dashboard": {}})";
  auto snapshot = json::read<IsolatedWindowSnapshot>(fmt::format(R"({{"complete": true, "dirty": true, "tab": {}}})", tab));
  ASSERT_TRUE(snapshot) << snapshot.error().to_string();
  EXPECT_TRUE(snapshot->complete && snapshot->dirty);
  EXPECT_EQ(snapshot->tab.tab_id, "tab-1-2-3");
  // Written compact, in key order; it reads back.
  const std::string text = json::write(*snapshot);
  EXPECT_EQ(text.rfind(R"({"complete":true,"dirty":true,"tab":{"tab_id":"tab-1-2-3",)", 0), 0u) << text;
  EXPECT_EQ(*json::read<IsolatedWindowSnapshot>(text), *snapshot);

  const std::pair<std::string, const char*> failures[] = {
      {fmt::format(R"({{"dirty": true, "tab": {}}})", tab), "missing field `complete`"},
      {fmt::format(R"({{"complete": true, "tab": {}}})", tab), "missing field `dirty`"},
      {R"({"complete": true, "dirty": false})", "missing field `tab`"},
      {R"({"complete": true, "dirty": false, "tab": {}})", "missing field `dashboard`"},
      {R"({"complete": true, "dirty": false, "tab": {"dashboard": null}})", "invalid type: null"},
  };
  for (const auto& [text, error] : failures) {
    auto read = json::read<IsolatedWindowSnapshot>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_NE(read.error().message.find(error), std::string::npos) << read.error().message;
  }
}

TEST(OpenWorkspaceTab, WindowRecord) {
  // From text and from a parsed value: an object with all four keys, or an
  // array of the four numbers.
  for (const char* text : {R"({"width": 1, "height": 2.5, "pos_x": -3, "pos_y": 4})", "[1, 2.5, -3, 4]"}) {
    const market::Window expected{1.0f, 2.5f, -3.0f, 4.0f};
    EXPECT_EQ(*json::read<market::Window>(text), expected) << text;
    EXPECT_EQ(*json::read_value<market::Window>(nlohmann::json::parse(text)), expected) << text;
  }
  const std::pair<const char*, const char*> failures[] = {
      {R"({"width": 1, "height": 2, "pos_x": 3})", "missing field `pos_y`"},
      {R"({"height": 2, "pos_x": 3, "pos_y": 4})", "missing field `width`"},
      {"[1, 2, 3]", "invalid length 3, expected struct Window with 4 elements"},
      {R"("1x2")", "invalid type: string \"1x2\", expected struct Window"},
      {"null", "invalid type: null, expected struct Window"},
  };
  for (const auto& [text, error] : failures) {
    auto from_value = json::read_value<market::Window>(nlohmann::json::parse(text));
    ASSERT_FALSE(from_value) << text;
    EXPECT_EQ(from_value.error().message, error);
    EXPECT_FALSE(json::read<market::Window>(text)) << text;
  }
}

}  // namespace
}  // namespace qv::app
