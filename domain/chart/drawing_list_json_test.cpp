#include "domain/chart/drawing_list_json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qv::domain {
namespace {

using nlohmann::json;

ChartDrawing drawing_of_kind(std::uint64_t id, DrawingTool kind) {
  ChartDrawing d;
  d.id = id;
  d.kind = kind;
  d.style = default_drawing_style(kind);
  d.points = {{1'700'000'000'000.0, 100.5}, {1'700'000'060'000.0, 101.25}};
  return d;
}

// One drawing per family, in display order (ids not sorted).
ChartDrawings every_family() {
  ChartDrawings list;
  ChartDrawing fib = drawing_of_kind(9, DrawingTool::Fibonacci);
  fib.fib = default_fib_levels();
  ChartDrawing frvp = drawing_of_kind(3, DrawingTool::AnchoredVp);
  frvp.frvp = FrvpToolSettings{};
  ChartDrawing tpo = drawing_of_kind(4, DrawingTool::RangeTpo);
  tpo.range_tpo = RangeTpoToolSettings{};
  tpo.range_tpo->block_size = {TpoPeriodKind::Custom, 7};
  ChartDrawing avwap = drawing_of_kind(5, DrawingTool::AnchoredVwap);
  avwap.avwap = AnchoredVwapSettings{};
  ChartDrawing position = drawing_of_kind(6, DrawingTool::PositionLong);
  position.position = PositionToolSettings{};
  position.target = 120.0;
  position.is_long = true;
  ChartDrawing circle = drawing_of_kind(7, DrawingTool::Circle);
  circle.circle = CircleToolSettings{};
  circle.text = "区间";
  circle.hidden = true;
  circle.locked = true;
  circle.label = DrawingLabel{"note", 14.0f, {1, 2, 3, 128}, true, LabelPlacement::RightCenter};
  list.items = {fib, frvp, tpo, avwap, position, circle, drawing_of_kind(1, DrawingTool::TrendLine)};
  list.next_id = 10;
  return list;
}

TEST(DrawingListDocument, EveryFamilyRoundTrips) {
  const ChartDrawings list = every_family();
  const json doc = json::parse(drawing_list_to_json(list).dump());
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["next_id"], 10);
  ASSERT_EQ(doc["items"].size(), 7u);
  EXPECT_EQ(doc["items"][0]["id"], 9);  // display order, not id order
  std::vector<std::string> keys;
  for (auto it = doc["items"][0].begin(); it != doc["items"][0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"avwap", "circle", "fib", "frvp", "hidden", "id", "kind", "label", "locked",
                                            "long", "points", "position", "range_tpo", "style", "target", "text"}));
  EXPECT_TRUE(doc["items"][0]["circle"].is_null());
  EXPECT_TRUE(doc["items"][0]["target"].is_null());
  EXPECT_EQ(doc["items"][2]["range_tpo"]["block_size"], "7m");
  EXPECT_EQ(doc["items"][5]["label"]["placement"], "right_center");
  EXPECT_EQ(ChartDrawings::from_value(doc), list);
}

TEST(DrawingListDocument, EmptyListIsWrittenAndNonFinitePointsAreNull) {
  ChartDrawings empty;
  empty.next_id = 7;
  EXPECT_EQ(drawing_list_to_json(empty), json::parse(R"({"items": [], "next_id": 7, "version": 1})"));
  EXPECT_EQ(ChartDrawings::from_value(drawing_list_to_json(empty)), empty);

  ChartDrawings odd;
  ChartDrawing d = drawing_of_kind(1, DrawingTool::HorizontalLine);
  d.points = {{std::numeric_limits<double>::quiet_NaN(), 5.0}};
  d.target = std::numeric_limits<double>::infinity();
  odd.items = {d};
  const json doc = drawing_list_to_json(odd);
  EXPECT_EQ(doc["items"][0]["points"], json::parse("[[null, 5.0]]"));
  EXPECT_TRUE(doc["items"][0]["target"].is_null());
}

}  // namespace
}  // namespace qv::domain
