// The saved pane tree of a workspace window: two-way splits over leaves, each
// leaf one pane content. Every leaf but the starter pane carries its per-pane
// settings (pane_settings.hpp) with the stable pane id (0 = not yet
// assigned) and the live streams it subscribes to.
//
//   Pane tree = Pane::split(Axis::Vertical, 0.5f, Pane::starter(), Pane::leaf(ladder));
//   json::write(tree, json::Style::Pretty);   // {"Split": {"axis": "Vertical", ...}}
//   auto back = read_pane(json::to_value(tree));
//
// JSON form: an object with one key, the variant name ("Split", "Starter",
// "HeatmapChart", ...), whose value is the object of the variant's fields in
// the order of pane_kind_keys(). Trees are read from parsed values (text is
// parsed first); keys a variant does not have are skipped and not written
// back. Which leaf keys are strict and which fall back (lists to empty,
// `link_group` to none, `settings` to the default record) is in the leaf
// tables of pane_tree_json.cpp; the first strict failure anywhere fails the
// whole tree. Trees nest at most kMaxPaneDepth splits deep, for the reader
// and the writer alike, so every tree written reads back.
#pragma once

#include "base/json/finite.hpp"
#include "base/json/json.hpp"
#include "base/numbers.hpp"
#include "domain/config/footprint_settings.hpp"
#include "domain/pane_settings.hpp"
#include "market/persist_stream.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv::domain {

// The one list of pane kinds: a row per leaf variant in declaration order,
// which is also the order of the JSON variant names after "Split". Each row
// gives the variant's name and whether its pane is a chart with a view
// configuration of its own (a layout or studies). The enumeration, the kind
// table below and every switch over kinds are built from it:
//
//   #define QV_CASE(name, chart_view) case PaneKind::name: ...
//   QV_PANE_KINDS(QV_CASE)
#define QV_PANE_KINDS(X)        \
  X(Starter, false)             \
  X(HeatmapChart, true)         \
  X(ShaderHeatmap, true)        \
  X(KlineChart, true)           \
  X(ComparisonChart, false)     \
  X(TimeAndSales, false)        \
  X(Ladder, false)              \
  X(OrderBook, false)           \
  X(OrderBookChanges, false)    \
  X(TradeTicket, false)

enum class PaneKind : std::uint8_t {
#define QV_PANE_KIND_ENUMERATOR(name, chart_view) name,
  QV_PANE_KINDS(QV_PANE_KIND_ENUMERATOR)
#undef QV_PANE_KIND_ENUMERATOR
};

struct PaneKindInfo {
  PaneKind kind;
  std::string_view name;  // the JSON variant name
  bool chart_view;
};

// The kinds in declaration order: kPaneKinds[i].kind has the value i.
inline constexpr std::array kPaneKinds{
#define QV_PANE_KIND_ROW(name, chart_view) PaneKindInfo{PaneKind::name, #name, chart_view},
    QV_PANE_KINDS(QV_PANE_KIND_ROW)
#undef QV_PANE_KIND_ROW
};

constexpr const PaneKindInfo& pane_kind_info(PaneKind kind) { return kPaneKinds[static_cast<std::size_t>(kind)]; }

// The keys of the kind's JSON record, in written order.
std::span<const std::string_view> pane_kind_keys(PaneKind kind);

enum class Axis : std::uint8_t { Horizontal, Vertical };

// Panes of one link group follow each other's symbol.
enum class LinkGroup : std::uint8_t { A, B, C, D, E, F, G, H, I };

enum class Autoscale : std::uint8_t { CenterLatest, FitToVisible };

// A chart's plot layout: the split ratios of its plot area and its autoscale
// mode. A split that is not finite is written as 0.5, and null reads as 0.5.
struct ViewConfig {
  std::vector<float> splits;
  std::optional<Autoscale> autoscale;
  friend bool operator==(const ViewConfig& a, const ViewConfig& b) {
    return a.autoscale == b.autoscale && a.splits.size() == b.splits.size() &&
           std::equal(a.splits.begin(), a.splits.end(), b.splits.begin(), [](float x, float y) { return nan_equal(x, y); });
  }
};

// The heatmap's volume profile over a fixed window of bars, or over the
// visible range: {"VolumeProfile": {"FixedWindow": 30}}, {"VolumeProfile": "VisibleRange"}.
struct VisibleRange {
  friend bool operator==(VisibleRange, VisibleRange) = default;
};
using ProfileKind = std::variant<std::uint64_t, VisibleRange>;
using HeatmapStudy = std::variant<ProfileKind>;

enum class HeatmapIndicator : std::uint8_t { Volume };

struct PaneLeaf {
  PaneKind kind = PaneKind::Starter;
  // The fields of the kind (pane_kind_keys); the others keep their defaults
  // and are not written.
  std::vector<market::PersistStreamKind> stream_type;
  PaneSettings settings;
  std::optional<LinkGroup> link_group;
  ViewConfig layout;                    // HeatmapChart, KlineChart
  KlineChartKind chart_kind;            // KlineChart ("kind"): candles or a footprint chart
  std::vector<HeatmapStudy> studies;    // HeatmapChart, ShaderHeatmap
  std::vector<HeatmapIndicator> indicators;

  // Every kind but the starter pane carries settings, a stable id among them,
  // and a stream list.
  bool carries_pane_id() const noexcept { return kind != PaneKind::Starter; }
  // A KlineChart drawn as a footprint chart.
  bool shows_footprint() const;
  // The timeframe of the first kline stream, if the leaf has one.
  std::optional<market::Timeframe> first_kline_timeframe() const;

  friend bool operator==(const PaneLeaf&, const PaneLeaf&) = default;
};

struct Pane;

// Copies are deep: a split owns its two subtrees.
struct PaneSplit {
  Axis axis = Axis::Vertical;
  float ratio = 0.5f;
  std::unique_ptr<Pane> a;  // first subtree
  std::unique_ptr<Pane> b;  // second subtree

  PaneSplit() = default;
  PaneSplit(Axis axis, float ratio, Pane a, Pane b);
  PaneSplit(const PaneSplit& other);
  PaneSplit& operator=(const PaneSplit& other);
  PaneSplit(PaneSplit&&) noexcept = default;
  PaneSplit& operator=(PaneSplit&&) noexcept = default;
  ~PaneSplit();
};

struct Pane {
  std::variant<PaneLeaf, PaneSplit> node;

  static Pane leaf(PaneLeaf leaf) { return Pane{std::move(leaf)}; }
  static Pane split(Axis axis, float ratio, Pane a, Pane b);
  // The default pane: a starter pane in no link group.
  static Pane starter() { return Pane{}; }

  PaneLeaf* as_leaf() noexcept { return std::get_if<PaneLeaf>(&node); }
  const PaneLeaf* as_leaf() const noexcept { return std::get_if<PaneLeaf>(&node); }
  PaneSplit* as_split() noexcept { return std::get_if<PaneSplit>(&node); }
  const PaneSplit* as_split() const noexcept { return std::get_if<PaneSplit>(&node); }

  friend bool operator==(const Pane& x, const Pane& y);
};

// The most splits above a leaf: a node deeper than this fails the read
// ("recursion limit exceeded"), and the writer writes a split at this depth as
// a starter pane (with a warning), so every tree written reads back. Well
// inside the reader's nesting limit, however deep the tree sits in its file.
inline constexpr int kMaxPaneDepth = 32;

// A window's arrangement of panes: the pane tree, the panes popped out into
// windows of their own with those windows' geometry, and the parked panes.
// Read leniently: a tree that does not read is the starter pane, a popout or
// parked list with one bad entry is empty (each logged). Other keys are
// skipped.
struct Dashboard {
  Pane pane;
  std::vector<std::pair<Pane, market::Window>> popout;
  std::vector<Pane> parked;

  friend bool operator==(const Dashboard&, const Dashboard&) = default;
};

// Gives every leaf of `root` that carries an id and has none (0) a fresh one,
// first subtree before second. The counter is first raised above every id of
// `root` and of `also_in_use` (parked panes, say), so a fresh id never repeats
// one in use, whatever the order of the leaves. The counter saturates.
void assign_pane_ids(Pane& root, std::span<const Pane> also_in_use, std::uint64_t& next_pane_id);
inline void assign_pane_ids(Pane& root, std::uint64_t& next_pane_id) { assign_pane_ids(root, {}, next_pane_id); }

// Ids for panes read back from a file, where a pane whose settings did not
// read has id 0: every leaf that carries an id and has 0 gets a fresh id above
// the largest id anywhere in `trees` (all trees, popped-out and parked panes
// of the workspace), so no fresh id repeats one in use, whatever the order of
// the leaves. Ids already set are kept. Returns the id the next new pane
// takes: above every id, never 0. When the largest id is the largest 64-bit
// value, fresh ids are the smallest ones not in use.
std::uint64_t assign_restored_pane_ids(std::span<Pane* const> trees);

// The node reached from the root by the choices of `path` (0 first subtree,
// 1 second); nullptr when the path passes a leaf or holds another value.
Pane* pane_at_path(Pane& root, std::span<const std::uint8_t> path);
const Pane* pane_at_path(const Pane& root, std::span<const std::uint8_t> path);

// A tree from a parsed value, or the first failure in it.
std::expected<Pane, json::ReadError> read_pane(const nlohmann::json& value);
// The tree's parsed value.
nlohmann::json pane_to_value(const Pane& pane);

}  // namespace qv::domain

// --- record declarations ---------------------------------------------------------

template <>
struct qv::json::Enum<qv::domain::Axis> {
  static constexpr std::string_view name = "Axis";
  static constexpr std::array<std::string_view, 2> names{"Horizontal", "Vertical"};
};

template <>
struct qv::json::Enum<qv::domain::LinkGroup> {
  static constexpr std::string_view name = "LinkGroup";
  static constexpr std::array<std::string_view, 9> names{"A", "B", "C", "D", "E", "F", "G", "H", "I"};
};

template <>
struct qv::json::Enum<qv::domain::Autoscale> {
  static constexpr std::string_view name = "Autoscale";
  static constexpr std::array<std::string_view, 2> names{"CenterLatest", "FitToVisible"};
};

template <>
struct qv::json::Record<qv::domain::ViewConfig> {
  using T = qv::domain::ViewConfig;
  static constexpr std::string_view name = "ViewConfig";
  static constexpr auto fields = std::make_tuple(required<ListOf<FiniteFloat<0.5f>>>("splits", &T::splits),
                                                 nullable("autoscale", &T::autoscale));
};

template <>
struct qv::json::Enum<qv::domain::HeatmapIndicator> {
  static constexpr std::string_view name = "HeatmapIndicator";
  static constexpr std::array<std::string_view, 1> names{"Volume"};
};

template <>
struct qv::json::Variant<qv::domain::ProfileKind> {
  static constexpr std::string_view name = "ProfileKind";
  static constexpr auto alternatives = std::make_tuple(newtype("FixedWindow"), unit("VisibleRange"));
};

template <>
struct qv::json::Variant<qv::domain::HeatmapStudy> {
  static constexpr std::string_view name = "HeatmapStudy";
  static constexpr auto alternatives = std::make_tuple(newtype("VolumeProfile"));
};

namespace qv::json {

// The pane tree (external tag, struct variants only, recursive).
struct PaneCodec {
  static bool read(Source& s, domain::Pane& out);
  static void write(Writer& w, const domain::Pane& v);
};

template <>
struct Codec<qv::domain::Pane> : PaneCodec {};

template <>
struct Record<qv::domain::Dashboard> {
  using T = qv::domain::Dashboard;
  static constexpr std::string_view name = "Dashboard";
  static constexpr auto fields = std::make_tuple(
      tolerant_defaulted("pane", &T::pane, +[] { return qv::domain::Pane::starter(); }),
      tolerant_defaulted("popout", &T::popout, +[] { return std::vector<std::pair<qv::domain::Pane, qv::market::Window>>{}; }),
      tolerant_defaulted("parked", &T::parked, +[] { return std::vector<qv::domain::Pane>{}; }));
};

}  // namespace qv::json
