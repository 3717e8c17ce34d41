// The record reader (qv::json) against nlohmann::json (parse to a DOM, then
// extract the fields into the same record) on three realistic payloads:
//   depth   a Binance-like diff-depth event, 20 levels a side, float texts
//   klines  a 1,000-row kline page (arrays of mixed numbers and texts)
//   state   a saved-state-sized document (~300 KB of nested records with
//           strings, numbers, bools, optionals, enums, variants and maps)
// and the compact writer against nlohmann's dump of the same content.
// The last lines print the ratios (nlohmann time / qv time).
#include "base/json/json.hpp"
#include "base/json/record_table.hpp"
#include "base/numbers.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace bench {

// --- records -----------------------------------------------------------------

struct Level {
  double price = 0;
  double qty = 0;
};

struct DepthUpdate {
  std::string event;
  std::uint64_t event_time = 0;
  std::string symbol;
  std::uint64_t first_id = 0;
  std::uint64_t final_id = 0;
  std::vector<Level> bids;
  std::vector<Level> asks;
};

struct Kline {
  std::uint64_t open_time = 0;
  double open = 0, high = 0, low = 0, close = 0, volume = 0;
  std::uint64_t close_time = 0;
  double quote_volume = 0;
  std::uint64_t trades = 0;
  double taker_base = 0, taker_quote = 0;
  std::string ignore;
};

enum class Timeframe : std::uint8_t { M1, M5, M15, H1, H4, D1 };
enum class PaneKind : std::uint8_t { Kline, Heatmap, Footprint, Ladder, TimeAndSales };
enum class Side : std::uint8_t { Buy, Sell };
enum class LinkGroup : std::uint8_t { A, B, C, D };

struct TrendReversal {
  std::uint32_t trend_ticks = 0;
  std::uint32_t reversal_ticks = 0;
};
using Basis = std::variant<Timeframe, std::uint16_t, TrendReversal>;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

struct PaneSettings {
  Basis basis = Timeframe::M1;
  std::optional<LinkGroup> link;
  Color color;
  bool visible = true;
  double ratio = 0.5;
  std::vector<std::string> studies;
};

struct Pane {
  std::uint64_t id = 0;
  std::string name;
  PaneKind kind = PaneKind::Kline;
  PaneSettings settings;
  std::map<std::string, std::string> props;
};

struct Point {
  double time = 0;
  double price = 0;
};

struct DrawingStyle {
  Color color;
  float width = 1;
  std::optional<std::string> label;
};

struct Drawing {
  std::uint64_t id = 0;
  std::string kind;
  std::vector<Point> points;
  DrawingStyle style;
};

struct ClosedTrade {
  std::uint64_t id = 0;
  std::string symbol;
  Side side = Side::Buy;
  double qty = 0, price = 0, pnl = 0;
  std::uint64_t time = 0;
  std::optional<std::string> note;
};

struct State {
  std::uint32_t version = 0;
  std::string theme;
  std::vector<Pane> panes;
  std::vector<Drawing> drawings;
  std::vector<ClosedTrade> trades;
  std::map<std::string, double> balances;
};

}  // namespace bench

namespace qv::json {

using Levels = ListOf<TupleOf<FloatText, FloatText>>;

template <>
struct Codec<bench::Level> {
  template <class Src>
  static bool read(Src& s, bench::Level& l) {
    std::pair<double, double> p;
    if (!TupleOf<FloatText, FloatText>::read(s, p)) return false;
    l = {p.first, p.second};
    return true;
  }
  template <class W>
  static void write(W& w, const bench::Level& l) {
    TupleOf<FloatText, FloatText>::write(w, std::pair<double, double>{l.price, l.qty});
  }
};

template <>
struct Record<bench::DepthUpdate> {
  using T = bench::DepthUpdate;
  static constexpr std::string_view name = "DepthUpdate";
  static constexpr auto fields =
      std::make_tuple(required("e", &T::event), required("E", &T::event_time), required("s", &T::symbol),
                      required("U", &T::first_id), required("u", &T::final_id), defaulted("b", &T::bids),
                      defaulted("a", &T::asks));
};

template <>
struct Record<bench::Kline> {
  using T = bench::Kline;
  static constexpr std::string_view name = "Kline";
  static constexpr auto fields = std::make_tuple(
      required("t", &T::open_time), required<FloatText>("o", &T::open), required<FloatText>("h", &T::high),
      required<FloatText>("l", &T::low), required<FloatText>("c", &T::close), required<FloatText>("v", &T::volume),
      required("T", &T::close_time), required<FloatText>("q", &T::quote_volume), required("n", &T::trades),
      required<FloatText>("V", &T::taker_base), required<FloatText>("Q", &T::taker_quote),
      defaulted("B", &T::ignore));
};

template <>
struct Enum<bench::Timeframe> {
  static constexpr std::string_view name = "Timeframe";
  static constexpr std::array<std::string_view, 6> names{"M1", "M5", "M15", "H1", "H4", "D1"};
};
template <>
struct Enum<bench::PaneKind> {
  static constexpr std::string_view name = "PaneKind";
  static constexpr std::array<std::string_view, 5> names{"KlineChart", "HeatmapChart", "FootprintChart", "Ladder",
                                                          "TimeAndSales"};
};
template <>
struct Enum<bench::Side> {
  static constexpr std::string_view name = "Side";
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
};
template <>
struct Enum<bench::LinkGroup> {
  static constexpr std::string_view name = "LinkGroup";
  static constexpr std::array<std::string_view, 4> names{"A", "B", "C", "D"};
};

template <>
struct Record<bench::TrendReversal> {
  using T = bench::TrendReversal;
  static constexpr std::string_view name = "TrendReversalSize";
  static constexpr auto fields =
      std::make_tuple(required("trend_ticks", &T::trend_ticks), required("reversal_ticks", &T::reversal_ticks));
};
template <>
struct Variant<bench::Basis> {
  static constexpr std::string_view name = "Basis";
  static constexpr auto alternatives = std::make_tuple(newtype("Time"), newtype("Tick"), newtype("TrendReversal"));
};
template <>
struct Record<bench::Color> {
  using T = bench::Color;
  static constexpr std::string_view name = "Color";
  static constexpr auto fields =
      std::make_tuple(required("r", &T::r), required("g", &T::g), required("b", &T::b), required("a", &T::a));
};
template <>
struct Record<bench::PaneSettings> {
  using T = bench::PaneSettings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields =
      std::make_tuple(required("basis", &T::basis), optional("link_group", &T::link), defaulted("color", &T::color),
                      defaulted("visible", &T::visible), defaulted("ratio", &T::ratio),
                      defaulted("studies", &T::studies));
};
template <>
struct Record<bench::Pane> {
  using T = bench::Pane;
  static constexpr std::string_view name = "Pane";
  static constexpr auto fields =
      std::make_tuple(required("id", &T::id), defaulted("name", &T::name), required("kind", &T::kind),
                      required("settings", &T::settings), defaulted("props", &T::props));
};
template <>
struct Record<bench::Point> {
  using T = bench::Point;
  static constexpr std::string_view name = "Point";
  static constexpr auto fields = std::make_tuple(required("time", &T::time), required("price", &T::price));
};
template <>
struct Record<bench::DrawingStyle> {
  using T = bench::DrawingStyle;
  static constexpr std::string_view name = "DrawingStyle";
  static constexpr auto fields =
      std::make_tuple(defaulted("color", &T::color), defaulted("width", &T::width), optional("label", &T::label));
};
template <>
struct Record<bench::Drawing> {
  using T = bench::Drawing;
  static constexpr std::string_view name = "Drawing";
  static constexpr auto fields = std::make_tuple(required("id", &T::id), required("kind", &T::kind),
                                                 defaulted("points", &T::points), defaulted("style", &T::style));
};
template <>
struct Record<bench::ClosedTrade> {
  using T = bench::ClosedTrade;
  static constexpr std::string_view name = "ClosedTrade";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("symbol", &T::symbol), required("side", &T::side), required("qty", &T::qty),
      required("price", &T::price), defaulted("pnl", &T::pnl), required("time", &T::time), optional("note", &T::note));
};
template <>
struct Record<bench::State> {
  using T = bench::State;
  static constexpr std::string_view name = "State";
  static constexpr auto fields =
      std::make_tuple(required("version", &T::version), defaulted("theme", &T::theme), defaulted("panes", &T::panes),
                      defaulted("drawings", &T::drawings), defaulted("trades", &T::trades),
                      defaulted("balances", &T::balances));
};

}  // namespace qv::json

namespace bench {

// --- nlohmann extraction (the baseline): the same records from a DOM ----------

using nlohmann::json;

double float_text(const json& j) {
  auto r = qv::read_f64(j.get_ref<const std::string&>());
  if (!r) throw std::runtime_error("bad float text");
  return *r;
}

template <class E, std::size_t N>
E enum_from(const json& j, const std::array<std::string_view, N>& names) {
  const auto& s = j.get_ref<const std::string&>();
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == s) return static_cast<E>(i);
  }
  throw std::runtime_error("unknown variant");
}

DepthUpdate depth_from(const json& j) {
  DepthUpdate d;
  d.event = j.at("e").get<std::string>();
  d.event_time = j.at("E").get<std::uint64_t>();
  d.symbol = j.at("s").get<std::string>();
  d.first_id = j.at("U").get<std::uint64_t>();
  d.final_id = j.at("u").get<std::uint64_t>();
  for (const auto& l : j.at("b")) d.bids.push_back({float_text(l.at(0)), float_text(l.at(1))});
  for (const auto& l : j.at("a")) d.asks.push_back({float_text(l.at(0)), float_text(l.at(1))});
  return d;
}

std::vector<Kline> klines_from(const json& j) {
  std::vector<Kline> out;
  for (const auto& r : j) {
    Kline k;
    k.open_time = r.at(0).get<std::uint64_t>();
    k.open = float_text(r.at(1));
    k.high = float_text(r.at(2));
    k.low = float_text(r.at(3));
    k.close = float_text(r.at(4));
    k.volume = float_text(r.at(5));
    k.close_time = r.at(6).get<std::uint64_t>();
    k.quote_volume = float_text(r.at(7));
    k.trades = r.at(8).get<std::uint64_t>();
    k.taker_base = float_text(r.at(9));
    k.taker_quote = float_text(r.at(10));
    k.ignore = r.at(11).get<std::string>();
    out.push_back(k);
  }
  return out;
}

Color color_from(const json& j) {
  return {j.at("r").get<float>(), j.at("g").get<float>(), j.at("b").get<float>(), j.at("a").get<float>()};
}

State state_from(const json& j) {
  using qv::json::Enum;
  State s;
  s.version = j.at("version").get<std::uint32_t>();
  s.theme = j.value("theme", std::string());
  for (const auto& p : j.at("panes")) {
    Pane pane;
    pane.id = p.at("id").get<std::uint64_t>();
    pane.name = p.value("name", std::string());
    pane.kind = enum_from<PaneKind>(p.at("kind"), Enum<PaneKind>::names);
    const auto& st = p.at("settings");
    const auto& basis = st.at("basis");
    const auto& [bk, bv] = *basis.items().begin();
    if (bk == "Time") {
      pane.settings.basis = enum_from<Timeframe>(bv, Enum<Timeframe>::names);
    } else if (bk == "Tick") {
      pane.settings.basis = bv.get<std::uint16_t>();
    } else {
      pane.settings.basis =
          TrendReversal{bv.at("trend_ticks").get<std::uint32_t>(), bv.at("reversal_ticks").get<std::uint32_t>()};
    }
    if (st.contains("link_group") && !st["link_group"].is_null()) {
      pane.settings.link = enum_from<LinkGroup>(st["link_group"], Enum<LinkGroup>::names);
    }
    pane.settings.color = color_from(st.at("color"));
    pane.settings.visible = st.at("visible").get<bool>();
    pane.settings.ratio = st.at("ratio").get<double>();
    for (const auto& x : st.at("studies")) pane.settings.studies.push_back(x.get<std::string>());
    for (const auto& [k, v] : p.at("props").items()) pane.props.emplace(k, v.get<std::string>());
    s.panes.push_back(std::move(pane));
  }
  for (const auto& d : j.at("drawings")) {
    Drawing dr;
    dr.id = d.at("id").get<std::uint64_t>();
    dr.kind = d.at("kind").get<std::string>();
    for (const auto& pt : d.at("points")) dr.points.push_back({pt.at("time").get<double>(), pt.at("price").get<double>()});
    const auto& style = d.at("style");
    dr.style.color = color_from(style.at("color"));
    dr.style.width = style.at("width").get<float>();
    if (!style.at("label").is_null()) dr.style.label = style.at("label").get<std::string>();
    s.drawings.push_back(std::move(dr));
  }
  for (const auto& t : j.at("trades")) {
    ClosedTrade c;
    c.id = t.at("id").get<std::uint64_t>();
    c.symbol = t.at("symbol").get<std::string>();
    c.side = enum_from<Side>(t.at("side"), Enum<Side>::names);
    c.qty = t.at("qty").get<double>();
    c.price = t.at("price").get<double>();
    c.pnl = t.at("pnl").get<double>();
    c.time = t.at("time").get<std::uint64_t>();
    if (!t.at("note").is_null()) c.note = t.at("note").get<std::string>();
    s.trades.push_back(std::move(c));
  }
  for (const auto& [k, v] : j.at("balances").items()) s.balances.emplace(k, v.get<double>());
  return s;
}

// --- payloads -----------------------------------------------------------------

std::string price_text(std::mt19937_64& rng, double base, int decimals) {
  std::uniform_real_distribution<double> d(0.95, 1.05);
  return fmt::format("{:.{}f}", base * d(rng), decimals);
}

const std::string& depth_payload() {
  static const std::string text = [] {
    std::mt19937_64 rng(1);
    std::string b, a;
    for (int i = 0; i < 20; ++i) {
      b += fmt::format("{}[\"{}\",\"{}\"]", i ? "," : "", price_text(rng, 16850, 2), price_text(rng, 1.5, 3));
      a += fmt::format("{}[\"{}\",\"{}\"]", i ? "," : "", price_text(rng, 16851, 2), price_text(rng, 0.7, 3));
    }
    return fmt::format(R"({{"e":"depthUpdate","E":1672515782136,"s":"BTCUSDT","U":2950321854,"u":2950321890,"b":[{}],"a":[{}]}})",
                       b, a);
  }();
  return text;
}

const std::string& kline_payload() {
  static const std::string text = [] {
    std::mt19937_64 rng(2);
    std::string out = "[";
    for (int i = 0; i < 1000; ++i) {
      std::uint64_t t = 1499040000000ULL + static_cast<std::uint64_t>(i) * 60000;
      out += fmt::format(R"({}[{},"{}","{}","{}","{}","{}",{},"{}",{},"{}","{}","0"])", i ? "," : "", t,
                         price_text(rng, 0.0163, 8), price_text(rng, 0.0165, 8), price_text(rng, 0.0160, 8),
                         price_text(rng, 0.0164, 8), price_text(rng, 148976.1, 8), t + 59999,
                         price_text(rng, 2434.19, 8), rng() % 1000, price_text(rng, 1756.87, 8),
                         price_text(rng, 28.46, 8));
    }
    out += "]";
    return out;
  }();
  return text;
}

State make_state() {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  State s;
  s.version = 7;
  s.theme = "dark";
  const char* studies[] = {"VolumeProfile", "NPoC", "Imbalance", "Vwap"};
  for (int i = 0; i < 40; ++i) {
    Pane p;
    p.id = static_cast<std::uint64_t>(i + 1);
    p.name = fmt::format("Pane {} — BTCUSDT", i);
    p.kind = static_cast<PaneKind>(i % 5);
    if (i % 3 == 0) {
      p.settings.basis = static_cast<Timeframe>(i % 6);
    } else if (i % 3 == 1) {
      p.settings.basis = static_cast<std::uint16_t>(50 + i);
    } else {
      p.settings.basis = TrendReversal{4, 2};
    }
    if (i % 2) p.settings.link = static_cast<LinkGroup>(i % 4);
    p.settings.color = {static_cast<float>(u(rng)), 0.5f, 0.25f, 1.0f};
    p.settings.visible = i % 7 != 0;
    p.settings.ratio = u(rng);
    for (int k = 0; k < i % 4; ++k) p.settings.studies.push_back(studies[k]);
    p.props = {{"ticker", "BINANCE:BTCUSDT"}, {"tick_size", "0.1"}, {"layout", fmt::format("split-{}", i)}};
    s.panes.push_back(std::move(p));
  }
  for (int i = 0; i < 800; ++i) {
    Drawing d;
    d.id = static_cast<std::uint64_t>(1000 + i);
    d.kind = i % 2 ? "TrendLine" : "Rectangle";
    for (int k = 0; k < 2 + i % 3; ++k) d.points.push_back({1.6725e12 + u(rng) * 1e9, 16000 + u(rng) * 1000});
    d.style.color = {1.0f, static_cast<float>(u(rng)), 0.0f, 0.8f};
    d.style.width = 1.5f;
    if (i % 4 == 0) d.style.label = fmt::format("level {}", i);
    s.drawings.push_back(std::move(d));
  }
  for (int i = 0; i < 1200; ++i) {
    ClosedTrade t;
    t.id = static_cast<std::uint64_t>(i);
    t.symbol = i % 3 ? "BTCUSDT" : "ETHUSDT";
    t.side = i % 2 ? Side::Sell : Side::Buy;
    t.qty = u(rng) * 2;
    t.price = 16000 + u(rng) * 1000;
    t.pnl = (u(rng) - 0.5) * 100;
    t.time = 1672515782136ULL + static_cast<std::uint64_t>(i) * 1000;
    if (i % 5 == 0) t.note = "partial fill; moved stop to break-even";
    s.trades.push_back(std::move(t));
  }
  for (int i = 0; i < 30; ++i) s.balances[fmt::format("account-{}", i)] = u(rng) * 1e5;
  return s;
}

const std::string& state_payload() {
  static const std::string text = qv::json::write(make_state(), qv::json::Style::Pretty);
  return text;
}

// --- benchmarks -----------------------------------------------------------------

template <class T>
void check(const std::expected<T, qv::json::ReadError>& r) {
  if (!r) throw std::runtime_error(r.error().to_string());
}

void BM_Read_Depth_Qv(benchmark::State& st) {
  const auto& text = depth_payload();
  for (auto _ : st) {
    auto r = qv::json::read<DepthUpdate>(text);
    check(r);
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}
void BM_Read_Depth_Nlohmann(benchmark::State& st) {
  const auto& text = depth_payload();
  for (auto _ : st) {
    auto d = depth_from(json::parse(text));
    benchmark::DoNotOptimize(d);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}

void BM_Read_Klines_Qv(benchmark::State& st) {
  const auto& text = kline_payload();
  for (auto _ : st) {
    auto r = qv::json::read<std::vector<Kline>>(text);
    check(r);
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}
void BM_Read_Klines_Nlohmann(benchmark::State& st) {
  const auto& text = kline_payload();
  for (auto _ : st) {
    auto k = klines_from(json::parse(text));
    benchmark::DoNotOptimize(k);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}

void BM_Read_State_Qv(benchmark::State& st) {
  const auto& text = state_payload();
  for (auto _ : st) {
    auto r = qv::json::read<State>(text);
    check(r);
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}
void BM_Read_State_Nlohmann(benchmark::State& st) {
  const auto& text = state_payload();
  for (auto _ : st) {
    auto s = state_from(json::parse(text));
    benchmark::DoNotOptimize(s);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
}

void BM_Write_State_Qv(benchmark::State& st) {
  const State s = make_state();
  std::size_t bytes = 0;
  for (auto _ : st) {
    std::string out = qv::json::write(s);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bytes));
}
void BM_Write_State_Nlohmann(benchmark::State& st) {
  // The baseline serializes a DOM it already holds (building it is not timed).
  const json dom = json::parse(qv::json::write(make_state()));
  std::size_t bytes = 0;
  for (auto _ : st) {
    std::string out = dom.dump();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bytes));
}
void BM_Count_State_Qv(benchmark::State& st) {
  const State s = make_state();
  for (auto _ : st) {
    auto n = qv::json::written_length(s);
    benchmark::DoNotOptimize(n);
  }
}

BENCHMARK(BM_Read_Depth_Qv);
BENCHMARK(BM_Read_Depth_Nlohmann);
BENCHMARK(BM_Read_Klines_Qv);
BENCHMARK(BM_Read_Klines_Nlohmann);
BENCHMARK(BM_Read_State_Qv);
BENCHMARK(BM_Read_State_Nlohmann);
BENCHMARK(BM_Write_State_Qv);
BENCHMARK(BM_Write_State_Nlohmann);
BENCHMARK(BM_Count_State_Qv);

// Collects the time per iteration of every run, for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of repetitions when there are some, else the single run.
    for (const auto& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[name] = r.GetAdjustedRealTime();
        medians.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !medians.count(name)) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::set<std::string> medians;
};

}  // namespace bench

int main(int argc, char** argv) {
  // The payloads read the same through both paths.
  {
    auto q = qv::json::read<bench::DepthUpdate>(bench::depth_payload());
    auto n = bench::depth_from(nlohmann::json::parse(bench::depth_payload()));
    if (!q || q->bids.size() != 20 || q->bids[7].price != n.bids[7].price) return 1;
    auto s = qv::json::read<bench::State>(bench::state_payload());
    auto t = bench::state_from(nlohmann::json::parse(bench::state_payload()));
    if (!s || qv::json::write(*s) != qv::json::write(t)) return 1;
    std::printf("payloads: depth %zu B, klines %zu B, state %zu B\n", bench::depth_payload().size(),
                bench::kline_payload().size(), bench::state_payload().size());
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto ratio = [&](const char* what, const std::string& qv, const std::string& nl) {
    auto a = reporter.times.find(qv);
    auto b = reporter.times.find(nl);
    if (a == reporter.times.end() || b == reporter.times.end() || a->second <= 0) return;
    std::printf("ratio %-6s nlohmann/qv = %.2fx\n", what, b->second / a->second);
  };
  ratio("depth", "BM_Read_Depth_Qv", "BM_Read_Depth_Nlohmann");
  ratio("klines", "BM_Read_Klines_Qv", "BM_Read_Klines_Nlohmann");
  ratio("state", "BM_Read_State_Qv", "BM_Read_State_Nlohmann");
  ratio("write", "BM_Write_State_Qv", "BM_Write_State_Nlohmann");
  return 0;
}
