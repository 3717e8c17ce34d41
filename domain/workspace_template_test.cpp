#include "domain/workspace_template.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json/value.hpp"

namespace qv::domain {
namespace {

TEST(WorkspaceTemplateFile, ReadingRules) {
  const WorkspaceTemplateFile plain = *read_workspace_template_file(R"({"name": "T", "dashboard": {}})");
  EXPECT_EQ(plain.name, "T");
  EXPECT_EQ(plain.layout_mode, "");
  EXPECT_TRUE(plain.sync_symbol);
  EXPECT_FALSE(plain.sync_crosshair || plain.sync_time_range);
  EXPECT_EQ(plain.dashboard, Dashboard{});

  struct Case {
    const char* text;
    const char* error;  // nullptr: reads as `plain` when `same`
    bool same = true;
  };
  const Case cases[] = {
      {" \t\r\n{\"dashboard\": {\"pane\": \"Starter\"}, \"name\": \"T\", \"later\": [{}]}\n\n", nullptr},
      {R"(["T", "", true, false, false, {}])", nullptr},
      {R"({"name": "T", "dashboard": {}, "sync_symbol": false, "layout_mode": "2x2"})", nullptr, false},
      {R"({"dashboard": {}})", "missing field `name`"},
      {R"({"name": "T"})", "missing field `dashboard`"},
      {R"({"name": "T", "dashboard": {}} {"name": "U", "dashboard": {}})", "trailing characters"},
      {R"({"name": "T", "dashboard": {}},)", "trailing characters"},
      {R"({"name": "T", "name": "T", "dashboard": {}})", "duplicate field `name`"},
      {R"({"name": null, "dashboard": {}})", "invalid type: null, expected a string"},
      {R"({"name": "T", "dashboard": {}, "sync_crosshair": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"name": "T", "dashboard": {}, "layout_mode": null})", "invalid type: null, expected a string"},
      {R"(["T", "", true, false, false])", "invalid length 5, expected struct WorkspaceTemplateFile with 6 elements"},
      {R"(["T", "", true, false, false, {}, 1])", "invalid length 7, expected fewer elements in array"},
      {"", "EOF while parsing a value"},
      {"\xff", "expected value"},
      {"{\"name\": \"\xff\", \"dashboard\": {}}", "invalid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto tpl = read_workspace_template_file(c.text);
    if (c.error != nullptr) {
      ASSERT_FALSE(tpl);
      EXPECT_NE(tpl.error().find(c.error), std::string::npos) << tpl.error();
    } else {
      ASSERT_TRUE(tpl) << tpl.error();
      EXPECT_EQ(*tpl == plain, c.same);
    }
  }
  // The error text carries the position in the file.
  auto late = read_workspace_template_file("{\n  \"name\": \"T\",\n  \"dashboard\": {}\n}\n[]");
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().find("line 5"), std::string::npos) << late.error();
}

TEST(WorkspaceTemplateFile, WrittenFormReadsBack) {
  WorkspaceTemplateFile tpl;
  tpl.name = "四宫格 \\ \"x\"";
  tpl.layout_mode = "grid4";
  tpl.sync_crosshair = true;
  PaneLeaf leaf;
  leaf.kind = PaneKind::TimeAndSales;
  leaf.settings.pane_id = 3;
  tpl.dashboard.pane = Pane::split(Axis::Vertical, 0.5f, Pane::leaf(leaf), Pane::starter());
  tpl.dashboard.parked.push_back(Pane::leaf(leaf));
  const std::string text = json::write(tpl, json::Style::Pretty);
  EXPECT_EQ(text.rfind("{\n  \"name\": \"四宫格 \\\\ \\\"x\\\"\",\n  \"layout_mode\": \"grid4\",\n  \"sync_symbol\": true,\n", 0), 0u)
      << text;
  auto back = read_workspace_template_file(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, tpl);
  EXPECT_EQ(json::write(*back, json::Style::Pretty), text);
}

}  // namespace
}  // namespace qv::domain
