// A hand-written codec over the pull interface, as later layers will write
// them: the exchange depth level (`read_depth_level`). It
// works on both sources unchanged, and a record uses it per field.
#include "base/json/json.hpp"
#include "base/json/record_table.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DepthLevel {
  double price = 0;
  double qty = 0;
  friend bool operator==(const DepthLevel&, const DepthLevel&) = default;
};

struct SpotDepth {
  std::uint64_t last_update_id = 0;
  std::vector<DepthLevel> bids;
  std::vector<DepthLevel> asks;
  friend bool operator==(const SpotDepth&, const SpotDepth&) = default;
};

}  // namespace

// A level is an array [price, quantity] (more elements ignored) or an object
// with keys "0" and "1" (other keys ignored, the last of repeated keys wins);
// each a JSON number or a string holding a decimal number. The level is read
// whole first (malformed JSON fails as such); then the price is judged, then
// the quantity.
template <>
struct qv::json::Codec<DepthLevel> {
  template <class Src>
  static bool part(Src& s, double& out, bool& usable) {
    Kind k = s.peek();
    if (k == Kind::Number) {
      // Numbers out of the f64 range are a reader error, not an unusable part.
      usable = s.read_f64(out);
      return usable;
    }
    if (k == Kind::String) {
      std::string_view text;
      if (!s.read_str(text)) return false;
      auto r = qv::read_f64(text);
      usable = r.has_value();
      if (usable) out = *r;
      return true;
    }
    usable = false;
    return s.skip_value();
  }

  template <class Src>
  static bool read(Src& s, DepthLevel& out) {
    Kind k = s.peek();
    if (k == Kind::Error) return false;
    auto at = s.anchor();
    bool price = false;
    bool qty = false;
    if (k == Kind::Array) {
      if (!s.begin_array()) return false;
      for (std::size_t i = 0;; ++i) {
        bool has = false;
        if (!s.next_element(has, i == 0)) return false;
        if (!has) break;
        bool ok = i == 0 ? part(s, out.price, price) : i == 1 ? part(s, out.qty, qty) : s.skip_value();
        if (!ok) return false;
      }
    } else if (k == Kind::Object) {
      if (!s.begin_object()) return false;
      for (bool first = true;; first = false) {
        bool has = false;
        std::string_view key;
        if (!s.next_key(has, key, first)) return false;
        if (!has) break;
        bool ok = key == "0" ? part(s, out.price, price) : key == "1" ? part(s, out.qty, qty) : s.skip_value();
        if (!ok) return false;
      }
    } else if (!s.skip_value()) {
      return false;
    }
    if (!price) return s.fail_at(at, "Order price not found or invalid");
    if (!qty) return s.fail_at(at, "Order qty not found or invalid");
    return true;
  }

  template <class W>
  static void write(W& w, const DepthLevel& l) {
    w.begin_array();
    FloatText::write(w, l.price);
    FloatText::write(w, l.qty);
    w.end_array();
  }
};

template <>
struct qv::json::Record<SpotDepth> {
  using T = SpotDepth;
  static constexpr std::string_view name = "SpotDepth";
  static constexpr auto fields =
      std::make_tuple(required("lastUpdateId", &T::last_update_id), required("bids", &T::bids), required("asks", &T::asks));
};

namespace {

using namespace qv::json;

TEST(JsonCodec, DepthLevelForms) {
  const char* text = R"({"lastUpdateId":160,"bids":[["0.0024","10"],[0.5,2,"extra"],{"1":"3","0":"1.5","x":[]}],
                         "asks":[{"0":1,"1":2,"0":"4"}]})";
  SpotDepth expect{160, {{0.0024, 10}, {0.5, 2}, {1.5, 3}}, {{4, 2}}};
  auto t = read<SpotDepth>(text);
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(*t, expect);
  auto v = read_value<SpotDepth>(nlohmann::json::parse(text));
  ASSERT_TRUE(v) << v.error().to_string();
  EXPECT_EQ(*v, expect);
  EXPECT_EQ(write(*t), R"({"lastUpdateId":160,"bids":[["0.0024","10"],["0.5","2"],["1.5","3"]],"asks":[["4","2"]]})");
  EXPECT_EQ(*read<SpotDepth>(write(*t)), expect);
}

TEST(JsonCodec, DepthLevelErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"lastUpdateId":1,"bids":[[]],"asks":[]})", "Order price not found or invalid at line 1 column 27"},
      {R"({"lastUpdateId":1,"bids":[["x","1"]],"asks":[]})", "Order price not found or invalid at line 1 column 27"},
      {R"({"lastUpdateId":1,"bids":[[true,"1"]],"asks":[]})", "Order price not found or invalid at line 1 column 27"},
      {R"({"lastUpdateId":1,"bids":[["1"]],"asks":[]})", "Order qty not found or invalid at line 1 column 27"},
      {R"({"lastUpdateId":1,"bids":[{"0":"1","2":"1"}],"asks":[]})", "Order qty not found or invalid at line 1 column 27"},
      {R"({"lastUpdateId":1,"bids":["1.5"],"asks":[]})", "Order price not found or invalid at line 1 column 27"},
      {R"({"lastUpdateId":1,"bids":{},"asks":[]})", "invalid type: map, expected a sequence at line 1 column 26"},
      // The level is read whole before it is judged: malformed JSON wins.
      {R"({"lastUpdateId":1,"bids":[[true,"1",]],"asks":[]})", "trailing comma at line 1 column 37"},
      {R"({"lastUpdateId":1,"bids":[["1","2"]]})", "missing field `asks` at line 1 column 37"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    auto r = read<SpotDepth>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), error);
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_discarded()) {
      std::string plain = error;
      EXPECT_EQ(read_value<SpotDepth>(j).error().message, plain.substr(0, plain.rfind(" at line ")));
    }
  }
}

}  // namespace
