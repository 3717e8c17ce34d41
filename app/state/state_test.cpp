#include "app/state/state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::app {
namespace {

TEST(State, KeysOfOtherPartsAndUnknownKeysSurviveARoundTrip) {
  const std::string text = R"({
    "future_key": {"b": [1, 2.5, "x"], "a": null},
    "layout_manager": {"layouts": [], "active_layout": null},
    "scale_factor": 1.2,
    "ui_scale_auto": false,
    "paper_account": {"capital": 1000.0},
    "another_unknown": 7
  })";
  auto state = read_state_text(text);
  ASSERT_TRUE(state) << state.error();
  EXPECT_FLOAT_EQ(state->scale_factor, 1.2f);
  EXPECT_FALSE(state->ui_scale_auto);

  const std::string written = write_state_text(*state);
  const auto tree = nlohmann::ordered_json::parse(written);
  // Values kept as parsed JSON are written with their keys in ascending order.
  EXPECT_EQ(tree["future_key"].dump(), R"({"a":null,"b":[1,2.5,"x"]})");
  EXPECT_EQ(tree["another_unknown"], 7);
  EXPECT_EQ(tree["paper_account"]["capital"], 1000.0);
  EXPECT_EQ(tree["scale_factor"], 1.2);

  // Known keys in their written order, then the unknown ones as read.
  std::vector<std::string> keys;
  for (auto it = tree.begin(); it != tree.end(); ++it) keys.push_back(it.key());
  ASSERT_GE(keys.size(), 4u);
  EXPECT_EQ(keys.front(), "layout_manager");
  EXPECT_EQ(keys[keys.size() - 2], "future_key");
  EXPECT_EQ(keys.back(), "another_unknown");
  EXPECT_LT(std::find(keys.begin(), keys.end(), "scale_factor"), std::find(keys.begin(), keys.end(), "paper_account"));

  // A second pass changes nothing.
  auto again = read_state_text(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(write_state_text(*again), written);
}

TEST(State, ReadErrorsOfTypedKeys) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  const Case cases[] = {
      {R"({"scale_factor": 1.0, "scale_factor": 1.1})", "duplicate field `scale_factor`"},
      {R"({"ui_scale_auto": "yes"})", "invalid type"},
      {R"({"active_tab": -1})", "invalid value"},
      {R"({"scale_factor": 1.0)", ""},
  };
  for (const auto& c : cases) {
    auto state = read_state_text(c.text);
    ASSERT_FALSE(state) << c.text;
    EXPECT_NE(state.error().find(c.error_part), std::string::npos) << c.text << " → " << state.error();
  }
}

TEST(State, WriterKeepsTheFileReadable) {
  State state;
  state.scale_factor = std::numeric_limits<float>::quiet_NaN();
  state.last_drawing_settings = nlohmann::json::object();
  const std::string written = write_state_text(state);
  auto back = read_state_text(written);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->scale_factor, 1.0f);
  EXPECT_EQ(written.find("last_drawing_settings"), std::string::npos);

  state.last_drawing_settings = nlohmann::json{{"version", 2}};
  EXPECT_NE(write_state_text(state).find("last_drawing_settings"), std::string::npos);
}

TEST(State, EmptyObjectGivesTheDefaults) {
  auto state = read_state_text("{}");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->scale_factor, 1.0f);
  EXPECT_TRUE(state->ui_scale_auto);
  EXPECT_TRUE(state->show_perf_stats);
  EXPECT_EQ(state->favorite_drawing_tools,
            (std::vector<std::string>{"trend_line", "horizontal_line", "fibonacci", "ray"}));
  EXPECT_TRUE(state->other_keys.empty());
}

}  // namespace
}  // namespace qv::app
