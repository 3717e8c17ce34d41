// A bounded mutation loop (fixed seed) over valid inputs: byte flips,
// truncations, insertions, deletions and duplications. Every reader must
// return (never crash, hang or trip the sanitizers); whatever reads must write
// back to a text that reads to the same written text, with the counting
// writer's length equal to it; and the text reader must accept exactly the
// texts nlohmann accepts (outside the documented differences).
#include "base/json/json_test_records.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace qv::json;
using namespace qv::json::test;

std::vector<std::string> seeds() {
  Kinds k;
  k.flag = true;
  k.text = "a\"b\\c\n\xc3\xa9\xf0\x9f\x98\x80";
  k.list = {1, 2, 3};
  k.map = {{"a", -1}, {"b", 2}};
  k.opt = 5;
  k.pair = {"p", 1.5};
  k.inner = {3, "in"};
  k.inners = {{1, "x"}, {2, "y"}};
  k.free = nlohmann::json::parse(R"({"a":[1,2.5e-3,"s",null,true,{"b":[]}]})");
  k.by_tf = {{Timeframe::H1, "h"}};
  k.price = 42.125;
  Node tree{"root", {{"a", {{"b", {}}, {"c", {}}}}, {"d", {}}}};
  return {
      R"({"e":"trade","E":1672515782136,"s":"BTCUSDT","t":12345,"p":"0.001","q":"100","m":true})",
      R"(["trade",1,"BTCUSDT",12345,"0.001","100",true])",
      R"({"e":"depthUpdate","E":1672515782136,"s":"BNBBTC","U":157,"u":160,"b":[["0.0024","10"],["0.0023","1.5e2"]],"a":[["0.0026","100"]]})",
      write(k),
      write(k, Style::Pretty),
      R"({"scaling":{"Hybrid":{"weight":0.5}},"parked":["M1","H1"],"show_chase":true,"settings":{"pane":3,"tf":"D1"},"link":"sell"})",
      R"({"version":3,"name":"x\u00e9\ud83d\ude00","kind":"Hello"})",
      R"({"kind":"Data","id":7,"values":[1.5,-2,3e10]})",
      R"(["A:B",{"data":[1,2],"len":3},[[4],5]])",
      R"({"TrendReversal":{"trend_ticks":4,"reversal_ticks":2}})",
      R"([1,"n",0.5,null,false,["x"],true])",
      write(tree),
      R"({"x":[[[[[[[[[[[[[[[[[[[[{}]]]]]]]]]]]]]]]]]]]],"v":18446744073709551615})",
  };
}

// Reads text as T; when it reads, writing and reading again must be stable.
template <class T>
bool exercise(const std::string& text) {
  auto r = read<T>(text);
  if (!r) {
    EXPECT_FALSE(r.error().message.empty());
    return false;
  }
  std::string once = write(*r);
  EXPECT_EQ(written_length(*r), once.size());
  auto again = read<T>(once);
  EXPECT_TRUE(again) << once << " -> " << again.error().to_string();
  if (again) {
    EXPECT_EQ(write(*again), once);
  }
  (void)write(*r, Style::Pretty);
  return true;
}

template <class T>
void exercise_value(const nlohmann::json& v) {
  auto r = read_value<T>(v);
  if (r) {
    std::string once = write(*r);
    EXPECT_EQ(written_length(*r), once.size());
  }
}

void mutate(std::string& s, std::mt19937_64& rng) {
  static const std::string kBytes = std::string("{}[]\",:\\/0123456789-+.eEtrufalsnu \n\t\x01\x7f\xff\xc3\xa9\xed", 42);
  auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : static_cast<std::size_t>(rng() % n); };
  switch (rng() % 6) {
    case 0:  // flip a bit
      if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
      break;
    case 1:  // overwrite with a significant byte
      if (!s.empty()) s[pick(s.size())] = kBytes[pick(kBytes.size())];
      break;
    case 2:  // insert a significant byte
      s.insert(s.begin() + static_cast<std::ptrdiff_t>(pick(s.size() + 1)), kBytes[pick(kBytes.size())]);
      break;
    case 3:  // delete a run
      if (!s.empty()) {
        std::size_t at = pick(s.size());
        s.erase(at, 1 + pick(4));
      }
      break;
    case 4:  // truncate
      s.resize(pick(s.size() + 1));
      break;
    case 5:  // duplicate a slice elsewhere
      if (!s.empty()) {
        std::size_t at = pick(s.size());
        std::string slice = s.substr(at, 1 + pick(12));
        s.insert(pick(s.size() + 1), slice);
      }
      break;
  }
}

TEST(JsonFuzz, MutatedInputsNeverCrash) {
  const auto inputs = seeds();
  std::mt19937_64 rng(0x5eed'2024'0517ULL);
  int readable = 0;
  int parity_checked = 0;
  for (int i = 0; i < 20'000; ++i) {
    std::string s = inputs[static_cast<std::size_t>(rng() % inputs.size())];
    int rounds = 1 + static_cast<int>(rng() % 4);
    for (int j = 0; j < rounds; ++j) mutate(s, rng);
    SCOPED_TRACE(testing::Message() << "iteration " << i << ": " << s);
    readable += exercise<Trade>(s);
    readable += exercise<DepthUpdate>(s);
    readable += exercise<Kinds>(s);
    readable += exercise<Dashboard>(s);
    readable += exercise<ServerMsg>(s);
    readable += exercise<std::vector<TickerDe>>(s);
    readable += exercise<Basis>(s);
    readable += exercise<Policies>(s);
    readable += exercise<Node>(s);
    bool ours = exercise<nlohmann::json>(s);
    auto theirs = nlohmann::json::parse(s, nullptr, false);
    // Documented differences: nlohmann skips a byte-order mark and takes
    // numbers beyond the f64 range.
    bool bom = s.rfind("\xef\xbb\xbf", 0) == 0;
    if (!bom && ours != !theirs.is_discarded()) {
      ADD_FAILURE() << "acceptance differs from nlohmann (ours " << ours << "): " << s;
    }
    ++parity_checked;
    if (!theirs.is_discarded()) {
      exercise_value<Kinds>(theirs);
      exercise_value<Dashboard>(theirs);
      exercise_value<ServerMsg>(theirs);
      exercise_value<Trade>(theirs);
      exercise_value<Policies>(theirs);
      exercise_value<std::vector<TickerDe>>(theirs);
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(readable, 1000);
  EXPECT_EQ(parity_checked, 20'000);
}

}  // namespace
