#include "domain/config/script_instances.hpp"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value.hpp"
#include "testing/log_capture.hpp"
#include "testing/record_golden.hpp"
#include "testing/record_sources.hpp"

namespace qv::domain {
namespace {

using testing::expect_fails;
using testing::expect_reads;

PersistedScriptInstance len_instance() {
  PersistedScriptInstance i;
  i.instance_id = "sma-1";
  i.pane = "main";
  i.title = "Moving average";
  i.script_id = "sma";
  i.inputs = {{"len", 20.0}};
  return i;
}

PersistedScriptInstances full_list() {
  PersistedScriptInstance a = len_instance();
  a.short_title = "MA";
  a.description = "Average of the last \"len\" closes";
  a.source = "function manifest()\n  return {}\nend\n";
  a.inputs = {{"len", 14.0}, {"mult", 2.5}, {"len", -1.0}};
  a.input_texts = {{"source", "close"}, {"mode", "快速"}};
  a.output_styles = {{"upper", {std::array<std::uint8_t, 4>{255, 0, 0, 128}, 1.5f, true}},
                     {"lower", {std::nullopt, std::nullopt, false}},
                     {"mid", {}}};
  PersistedScriptInstance b;
  b.instance_id = "rsi-2";
  b.pane = "subplot";
  b.visible = false;
  return {kScriptInstancesVersion, {a, b}};
}

TEST(ScriptInstances, ShortFormsAndMissingKeysTakeTheDefaults) {
  expect_reads<PersistedScriptInstance>("{}", PersistedScriptInstance{});
  expect_reads<PersistedScriptInstance>("[]", PersistedScriptInstance{});
  PersistedScriptInstance five;
  five.instance_id = "a";
  five.pane = "b";
  five.title = "c";
  five.short_title = "d";
  five.description = "e";
  expect_reads<PersistedScriptInstance>(R"(["a", "b", "c", "d", "e"])", five);
  five.visible = false;
  expect_reads<PersistedScriptInstance>(R"(["a", "b", "c", "d", "e", false])", five);
  PersistedScriptInstance only_id;
  only_id.instance_id = "x";
  expect_reads<PersistedScriptInstance>(R"({"instance_id": "x", "later_key": [1, {}]})", only_id);

  expect_reads<PersistedScriptInstances>("{}", PersistedScriptInstances{});
  expect_reads<PersistedScriptInstances>(R"({"version": 2})", PersistedScriptInstances{2, {}});
  expect_reads<PersistedScriptInstances>("[2]", PersistedScriptInstances{2, {}});
  expect_reads<PersistedScriptInstances>(R"({"instances": [{}]})", PersistedScriptInstances{0, {{}}});

  PersistedScriptInstance inputs;
  inputs.inputs = {{"len", 14.0}, {"len", 3.5}};
  expect_reads<PersistedScriptInstance>(R"({"inputs": [["len", 14], ["len", 3.5]]})", inputs);
  // A number stored as null (a non-finite value of an earlier writer) drops
  // that input only.
  inputs.inputs = {{"len", 14.0}};
  expect_reads<PersistedScriptInstance>(R"({"inputs": [["len", 14], ["mult", null]]})", inputs);

  PersistedScriptInstance styled;
  styled.output_styles = {{"a", {}}, {"b", {std::nullopt, 2.0f, std::nullopt}}};
  expect_reads<PersistedScriptInstance>(R"({"output_styles": {"b": [null, 2], "a": {}}})", styled);
  expect_reads<PersistedOutputStyle>(R"({"visible": false})", PersistedOutputStyle{std::nullopt, std::nullopt, false});
  expect_reads<PersistedOutputStyle>(R"([[1, 2, 3, 4], null, true])",
                                     PersistedOutputStyle{std::array<std::uint8_t, 4>{1, 2, 3, 4}, std::nullopt, true});
}

TEST(ScriptInstances, Failures) {
  const testing::FailCase cases[] = {
      {&expect_fails<PersistedScriptInstance>, R"({"inputs": [["len", "14"]]})",
       "invalid type: string \"14\", expected f64"},
      {&expect_fails<PersistedScriptInstance>, R"({"inputs": [["len"]]})",
       "invalid length 1, expected a tuple of size 2"},
      {&expect_fails<PersistedScriptInstance>, R"({"inputs": [["len", 1, 2]]})",
       "invalid length 3, expected fewer elements in array"},
      {&expect_fails<PersistedScriptInstance>, R"({"inputs": [[3, 1]]})",
       "invalid type: integer `3`, expected a string"},
      {&expect_fails<PersistedScriptInstance>, R"({"inputs": {"len": 1}})", "invalid type: map, expected a sequence"},
      {&expect_fails<PersistedScriptInstance>, R"({"inputs": ["len"]})",
       "invalid type: string \"len\", expected a tuple of size 2"},
      {&expect_fails<PersistedScriptInstance>, R"({"input_texts": [["mode", 1]]})",
       "invalid type: integer `1`, expected a string"},
      {&expect_fails<PersistedScriptInstance>, R"({"output_styles": [{}]})", "invalid type: sequence, expected a map"},
      {&expect_fails<PersistedScriptInstance>, R"({"output_styles": {"a": 5}})",
       "invalid type: integer `5`, expected struct PersistedOutputStyle"},
      {&expect_fails<PersistedScriptInstance>, R"({"title": null})", "invalid type: null, expected a string"},
      {&expect_fails<PersistedScriptInstance>, R"({"visible": null})", "invalid type: null, expected a boolean"},
      {&expect_fails<PersistedScriptInstance>, R"(["", "", "", "", "", true, "", "", [], [], {}, 1])",
       "invalid length 12, expected fewer elements in array"},
      {&expect_fails<PersistedScriptInstance>, "7", "invalid type: integer `7`, expected struct PersistedScriptInstance"},
      {&expect_fails<PersistedScriptInstances>, "[2, [], 3]", "invalid length 3, expected fewer elements in array"},
      {&expect_fails<PersistedScriptInstances>, R"({"instances": null})", "invalid type: null, expected a sequence"},
      {&expect_fails<PersistedScriptInstances>, R"({"version": -1})", "invalid value: integer `-1`, expected u32"},
      {&expect_fails<PersistedScriptInstances>, R"({"version": 2.0})",
       "invalid type: floating point `2.0`, expected u32"},
      {&expect_fails<PersistedOutputStyle>, R"({"color": [1, 2, 3]})",
       "invalid length 3, expected an array of length 4"},
      {&expect_fails<PersistedOutputStyle>, R"({"color": [1, 2, 3, 256]})",
       "invalid value: integer `256`, expected u8"},
      {&expect_fails<PersistedOutputStyle>, R"({"width": "2"})", "invalid type: string \"2\", expected f32"},
      {&expect_fails<PersistedOutputStyle>, "[null, null, null, null]",
       "invalid length 4, expected fewer elements in array"},
  };
  testing::expect_failures(cases);
}

TEST(ScriptInstances, StoredValueOfAChart) {
  EXPECT_TRUE(script_instances_to_json_value({}).is_null());
  const std::vector<PersistedScriptInstance> one{len_instance()};
  const nlohmann::json v = script_instances_to_json_value(one);
  EXPECT_EQ(json::write(v),
            R"({"instances":[{"description":"","input_texts":[],"inputs":[["len",20.0]],"instance_id":"sma-1",)"
            R"("output_styles":{},"pane":"main","script_id":"sma","short_title":"","source":"",)"
            R"("title":"Moving average","visible":true}],"version":2})");

  // Only a readable list of the current version restores its instances.
  EXPECT_EQ(restorable_script_instances(StoredScriptInstances::restore(v, "p")).size(), 1u);
  nlohmann::json v1 = v;
  v1["version"] = 1;
  EXPECT_TRUE(restorable_script_instances(StoredScriptInstances::restore(v1, "p")).empty());
  EXPECT_TRUE(restorable_script_instances(StoredScriptInstances::restore(nlohmann::json::object(), "p")).empty());
}

TEST(ScriptInstances, NonFiniteInputsAreLeftOutNotTheList) {
  PersistedScriptInstance i = len_instance();
  i.inputs = {{"a", 1.0}, {"b", std::numeric_limits<double>::quiet_NaN()},
              {"c", -std::numeric_limits<double>::infinity()}, {"d", 4.0}};
  const std::vector<PersistedScriptInstance> one{i};
  auto back = json::read_value<PersistedScriptInstances>(script_instances_to_json_value(one));
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->instances.size(), 1u);
  EXPECT_EQ(back->instances[0].inputs, (std::vector<std::pair<std::string, double>>{{"a", 1.0}, {"d", 4.0}}));
  EXPECT_EQ(json::written_length(i), json::write(i).size());
}

TEST(ScriptInstances, UnreadableStoredListIsKeptAndWrittenBack) {
  const char* text = R"({"instances":[{"inputs":[["len","14"]],"source":"x"}],"version":2})";
  testing::LogCapture logs(log::Level::Warn);
  auto slot = StoredScriptInstances::restore(nlohmann::json::parse(text), "tabs[0].script_instances");
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_TRUE(restorable_script_instances(slot).empty());
  EXPECT_TRUE(logs.contains("tabs[0].script_instances"));
  EXPECT_EQ(json::write(slot), text);
}

TEST(ScriptInstances, GoldenStoredForms) {
  testing::expect_golden(StoredScriptInstances{}, "domain/config/testdata/script_instances_default");
  testing::expect_golden(StoredScriptInstances{full_list()}, "domain/config/testdata/script_instances_full");
  testing::expect_mutations_safe<StoredScriptInstances>(
      json::write(StoredScriptInstances{full_list()}, json::Style::Pretty), 23, 1500);
  testing::expect_mutations_safe<PersistedScriptInstances>(
      json::write(StoredScriptInstances{full_list()}, json::Style::Pretty), 24, 1500);
}

}  // namespace
}  // namespace qv::domain
