#include "app/state/open_tab.hpp"

#include <gtest/gtest.h>

#include "base/json/value.hpp"

#include <string>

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

}  // namespace
}  // namespace qv::app
