#include "domain/pane_tree.hpp"
#include "base/json/record_table.hpp"

#include "base/json/value.hpp"
#include "domain/config/footprint_settings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::domain {

namespace {

constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_next(std::uint64_t v) { return v == kMaxId ? kMaxId : v + 1; }

// --- records the tree checks and keeps as parsed values -------------------------

enum class Autoscale : std::uint8_t { CenterLatest, FitToVisible };

struct ViewConfig {
  std::vector<float> splits;
  std::optional<Autoscale> autoscale;
};

struct TrendReversalSize {
  std::uint32_t trend_ticks = 0;
  std::uint32_t reversal_ticks = 0;
};

// Time, Tick, Volume, Range, Renko, TrendReversal.
using Basis = std::variant<market::Timeframe, std::uint16_t, std::int64_t, std::uint32_t, std::uint32_t, TrendReversalSize>;

struct VisibleRange {};
// FixedWindow (a count) or VisibleRange.
using ProfileKind = std::variant<std::uint64_t, VisibleRange>;
// The one heatmap study: VolumeProfile.
using HeatmapStudy = std::variant<ProfileKind>;

enum class HeatmapIndicator : std::uint8_t { Volume };

// The settings record with every member typed, to check a settings value.
struct SettingsCheck {
  std::uint64_t pane_id = 0;
  std::optional<std::uint16_t> tick_multiply;
  nlohmann::json visual_config;
  std::optional<Basis> selected_basis;
  std::optional<std::uint16_t> last_tick_count;
  std::optional<std::int64_t> last_volume_size;
  std::optional<std::uint32_t> last_range_size;
  std::optional<std::uint32_t> last_renko_size;
  std::optional<TrendReversalSize> last_trend_reversal_size;
  std::optional<Basis> last_no_time;
  std::optional<std::uint32_t> no_time_lookback_days;
  nlohmann::json presentation;
};

// The settings keys in written order, and the four written as null when absent.
constexpr std::array<std::string_view, 12> kSettingsKeys{
    "pane_id",          "tick_multiply",   "visual_config",   "selected_basis",
    "last_tick_count",  "last_volume_size", "last_range_size", "last_renko_size",
    "last_trend_reversal_size", "last_no_time", "no_time_lookback_days", "presentation"};

bool settings_key_always_written(std::string_view key) {
  return key == "tick_multiply" || key == "visual_config" || key == "selected_basis" || key == "presentation";
}

bool is_settings_key(std::string_view key) {
  return std::find(kSettingsKeys.begin(), kSettingsKeys.end(), key) != kSettingsKeys.end();
}

// A leaf content read as variant K.
template <PaneKind K>
struct LeafContent : PaneLeaf {};

}  // namespace
}  // namespace qv::domain

namespace qv::json {

template <>
struct Enum<qv::domain::Autoscale> {
  static constexpr std::string_view name = "Autoscale";
  static constexpr std::array<std::string_view, 2> names{"CenterLatest", "FitToVisible"};
};

template <>
struct Enum<qv::domain::HeatmapIndicator> {
  static constexpr std::string_view name = "HeatmapIndicator";
  static constexpr std::array<std::string_view, 1> names{"Volume"};
};

template <>
struct Record<qv::domain::ViewConfig> {
  using T = qv::domain::ViewConfig;
  static constexpr std::string_view name = "ViewConfig";
  static constexpr auto fields = std::make_tuple(required("splits", &T::splits), nullable("autoscale", &T::autoscale));
};

template <>
struct Record<qv::domain::TrendReversalSize> {
  using T = qv::domain::TrendReversalSize;
  static constexpr std::string_view name = "TrendReversalSize";
  static constexpr auto fields =
      std::make_tuple(required("trend_ticks", &T::trend_ticks), required("reversal_ticks", &T::reversal_ticks));
};

template <>
struct Variant<qv::domain::Basis> {
  static constexpr std::string_view name = "Basis";
  static constexpr auto alternatives = std::make_tuple(newtype("Time"), newtype("Tick"), newtype("Volume"),
                                                       newtype("Range"), newtype("Renko"), newtype("TrendReversal"));
};

template <>
struct Variant<qv::domain::ProfileKind> {
  static constexpr std::string_view name = "ProfileKind";
  static constexpr auto alternatives = std::make_tuple(newtype("FixedWindow"), unit("VisibleRange"));
};

template <>
struct Variant<qv::domain::HeatmapStudy> {
  static constexpr std::string_view name = "HeatmapStudy";
  static constexpr auto alternatives = std::make_tuple(newtype("VolumeProfile"));
};

template <>
struct Record<qv::domain::SettingsCheck> {
  using T = qv::domain::SettingsCheck;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::make_tuple(
      defaulted("pane_id", &T::pane_id), optional("tick_multiply", &T::tick_multiply),
      defaulted("visual_config", &T::visual_config), optional("selected_basis", &T::selected_basis),
      optional("last_tick_count", &T::last_tick_count), optional("last_volume_size", &T::last_volume_size),
      optional("last_range_size", &T::last_range_size), optional("last_renko_size", &T::last_renko_size),
      optional("last_trend_reversal_size", &T::last_trend_reversal_size),
      optional("last_no_time", &T::last_no_time), optional("no_time_lookback_days", &T::no_time_lookback_days),
      defaulted("presentation", &T::presentation));
};

namespace {

// Reads the next value whole into `value` and checks it as a V (kept in
// `typed`); a value that is not a V fails the source with the reason.
template <class V, class Src>
bool read_checked(Src& s, nlohmann::json& value, V& typed) {
  if (!read_free(s, value)) return false;
  ValueSource check(value);
  if (!read_with<Auto>(check, typed)) return s.fail(check.take_error().message);
  return true;
}

// A value of type V kept as its parsed JSON: read whole, checked as a V, and
// written back as it was read.
template <class V>
struct Checked {
  template <class Src>
  static bool read(Src& s, nlohmann::json& out) {
    nlohmann::json value;
    V typed{};
    if (!read_checked(s, value, typed)) return false;
    out = std::move(value);
    return true;
  }
  template <class W>
  static void write(W& w, const nlohmann::json& v) {
    write_free(w, v);
  }
};

// The per-pane settings: checked whole as the typed record (object or array
// form); the pane id is kept typed, every other key as read.
struct SettingsCodec {
  template <class Src>
  static bool read(Src& s, domain::PaneSettings& out) {
    nlohmann::json value;
    domain::SettingsCheck typed{};
    if (!read_checked(s, value, typed)) return false;
    domain::PaneSettings settings;
    settings.pane_id = typed.pane_id;
    if (value.is_array()) {
      for (std::size_t i = 1; i < value.size(); ++i) {
        if (!value[i].is_null()) settings.members[std::string(domain::kSettingsKeys[i])] = std::move(value[i]);
      }
    } else {
      for (auto& [key, member] : value.items()) {
        // null stands for none: kept as an absent key.
        if (key != "pane_id" && !member.is_null()) settings.members[key] = std::move(member);
      }
    }
    out = std::move(settings);
    return true;
  }

  // pane_id, then the four keys written as null when absent, the seven
  // written only when present (in declaration order), then other keys.
  template <class W>
  static void write(W& w, const domain::PaneSettings& v) {
    w.begin_object();
    w.key("pane_id");
    w.u64(v.pane_id);
    const bool object = v.members.is_object();
    for (std::size_t i = 1; i < domain::kSettingsKeys.size(); ++i) {
      const std::string key(domain::kSettingsKeys[i]);
      const nlohmann::json* member = nullptr;
      if (object) {
        auto it = v.members.find(key);
        if (it != v.members.end() && !it->is_null()) member = &*it;
      }
      if (member != nullptr) {
        w.key(key);
        write_free(w, *member);
      } else if (domain::settings_key_always_written(key)) {
        w.key(key);
        w.null();
      }
    }
    if (object) {
      for (const auto& [key, member] : v.members.items()) {
        if (domain::is_settings_key(key)) continue;
        w.key(key);
        write_free(w, member);
      }
    }
    w.end_object();
  }
};

// A split's ratio: any number, held as f32; a ratio that is not finite is
// written as an even split, so the tree stays readable.
struct SplitRatio {
  template <class Src>
  static bool read(Src& s, float& out) {
    return s.read_f32(out);
  }
  template <class W>
  static void write(W& w, float v) {
    w.f32(std::isfinite(v) ? v : 0.5f);
  }
};

// A subtree owned by its split.
struct PaneBox {
  template <class Src>
  static bool read(Src& s, std::unique_ptr<domain::Pane>& out) {
    auto pane = std::make_unique<domain::Pane>();
    if (!PaneCodec::read(s, *pane)) return false;
    out = std::move(pane);
    return true;
  }
  template <class W>
  static void write(W& w, const std::unique_ptr<domain::Pane>& v) {
    if (v) return PaneCodec::write(w, *v);
    PaneCodec::write(w, domain::Pane::starter());
  }
};

using L = domain::PaneLeaf;
using Streams = std::vector<market::PersistStreamKind>;

constexpr auto kLayout = required<Checked<domain::ViewConfig>>("layout", &L::layout);
constexpr auto kChartKind = required<Checked<domain::KlineChartKind>>("kind", &L::chart_kind);
constexpr auto kStudies = tolerant_defaulted<Checked<std::vector<domain::HeatmapStudy>>>(
    "studies", &L::studies, +[] { return nlohmann::json::array(); });
constexpr auto kIndicators = tolerant_defaulted<Checked<std::vector<domain::HeatmapIndicator>>>(
    "indicators", &L::indicators, +[] { return nlohmann::json::array(); });
constexpr auto kStreamsLenient = tolerant_defaulted("stream_type", &L::stream_type, +[] { return Streams{}; });
constexpr auto kStreamsStrict = required("stream_type", &L::stream_type);
constexpr auto kSettingsLenient =
    tolerant<SettingsCodec>("settings", &L::settings, +[] { return domain::PaneSettings{}; });
constexpr auto kSettingsStrict = required<SettingsCodec>("settings", &L::settings);
constexpr auto kLinkGroup =
    tolerant_defaulted("link_group", &L::link_group, +[] { return std::optional<domain::LinkGroup>{}; });

}  // namespace

template <>
struct Record<qv::domain::PaneSplit> {
  using T = qv::domain::PaneSplit;
  static constexpr std::string_view name = "Split";
  static constexpr auto fields = std::make_tuple(required("axis", &T::axis), required<SplitRatio>("ratio", &T::ratio),
                                                 required<PaneBox>("a", &T::a), required<PaneBox>("b", &T::b));
};

#define QV_LEAF_RECORD(K, ...)                                                           \
  template <>                                                                            \
  struct Record<qv::domain::LeafContent<qv::domain::PaneKind::K>> {                      \
    static constexpr std::string_view name = #K;                                         \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);                         \
  }

QV_LEAF_RECORD(Starter, kLinkGroup);
QV_LEAF_RECORD(HeatmapChart, kLayout, kStudies, kStreamsLenient, kSettingsLenient, kIndicators, kLinkGroup);
QV_LEAF_RECORD(ShaderHeatmap, kStudies, kStreamsLenient, kSettingsLenient, kIndicators, kLinkGroup);
QV_LEAF_RECORD(KlineChart, kLayout, kChartKind, kStreamsLenient, kSettingsLenient, kLinkGroup);
QV_LEAF_RECORD(ComparisonChart, kStreamsStrict, kSettingsLenient, kLinkGroup);
QV_LEAF_RECORD(TimeAndSales, kStreamsStrict, kSettingsStrict, kLinkGroup);
QV_LEAF_RECORD(Ladder, kStreamsStrict, kSettingsStrict, kLinkGroup);
QV_LEAF_RECORD(OrderBook, kStreamsStrict, kSettingsStrict, kLinkGroup);
QV_LEAF_RECORD(OrderBookChanges, kStreamsStrict, kSettingsStrict, kLinkGroup);
QV_LEAF_RECORD(TradeTicket, kStreamsLenient, kSettingsLenient, kLinkGroup);

#undef QV_LEAF_RECORD

namespace {

// The variant names in declaration order: Split, then the leaf kinds.
constexpr auto kPaneNames = [] {
  std::array<std::string_view, domain::kPaneKinds.size() + 1> names{"Split"};
  for (std::size_t i = 0; i < domain::kPaneKinds.size(); ++i) names[i + 1] = domain::kPaneKinds[i].name;
  return names;
}();

int pane_variant(std::string_view name) {
  for (std::size_t i = 0; i < kPaneNames.size(); ++i) {
    if (kPaneNames[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Runs f.template operator()<K>() for the leaf kind k.
template <class F>
decltype(auto) with_leaf_kind(domain::PaneKind k, F&& f) {
  switch (k) {
#define QV_PANE_KIND_CASE(name, chart_view) \
  case domain::PaneKind::name:              \
    return f.template operator()<domain::PaneKind::name>();
    QV_PANE_KINDS(QV_PANE_KIND_CASE)
#undef QV_PANE_KIND_CASE
  }
  panicf("pane kind {} is not declared", static_cast<int>(k));
}

// The keys of record R in written order.
template <class R>
constexpr auto record_keys() {
  return std::apply([](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.key...}; },
                    R::fields);
}

template <class W>
void write_pane(W& w, const domain::Pane& v) {
  w.begin_object();
  if (const domain::PaneSplit* split = v.as_split()) {
    w.key(kPaneNames[0]);
    KeepUnknown<domain::PaneSplit>::write(w, *split);
  } else {
    const domain::PaneLeaf& leaf = *v.as_leaf();
    w.key(kPaneNames[static_cast<std::size_t>(leaf.kind) + 1]);
    with_leaf_kind(leaf.kind, [&]<domain::PaneKind K>() {
      domain::LeafContent<K> content;
      static_cast<domain::PaneLeaf&>(content) = leaf;
      KeepUnknown<domain::LeafContent<K>>::write(w, content);
    });
  }
  w.end_object();
}

}  // namespace

namespace {

bool read_pane(Source& s, domain::Pane& out) {
  const Kind k = s.peek();
  if (k == Kind::Error) return false;
  if (k == Kind::String) {
    // Every variant carries fields: a bare name is never a pane.
    std::string_view name;
    if (!s.read_str(name)) return false;
    if (pane_variant(name) >= 0) return s.fail(msg::invalid_type(msg::kUnitVariant, "struct variant"));
    return s.fail(msg::unknown_variant(name, msg::one_of(kPaneNames.data(), kPaneNames.size())));
  }
  if (k != Kind::Object) return s.fail_type(k, "string or map");
  if (!s.begin_object()) return false;
  bool has = false;
  std::string_view key;
  if (!s.next_key(has, key, true)) return false;
  if (!has) return detail::single_key_error(s);
  const int idx = pane_variant(key);
  if (idx < 0) return s.fail(msg::unknown_variant(key, msg::one_of(kPaneNames.data(), kPaneNames.size())));
  const Kind content = s.peek();
  if (content == Kind::Error) return false;
  if (content != Kind::Object) return s.fail_type(content, "struct variant");
  if (idx == 0) {
    domain::PaneSplit split;
    if (!KeepUnknown<domain::PaneSplit>::read_object(s, split)) return false;
    out.node = std::move(split);
  } else {
    const auto kind = static_cast<domain::PaneKind>(idx - 1);
    const bool ok = with_leaf_kind(kind, [&]<domain::PaneKind K>() {
      domain::LeafContent<K> content;
      if (!KeepUnknown<domain::LeafContent<K>>::read_object(s, content)) return false;
      domain::PaneLeaf leaf = std::move(static_cast<domain::PaneLeaf&>(content));
      leaf.kind = K;
      out.node = std::move(leaf);
      return true;
    });
    if (!ok) return false;
  }
  if (!s.next_key(has, key, false)) return false;
  if (has) return detail::single_key_error(s);
  return true;
}

}  // namespace

bool PaneCodec::read(Source& s, domain::Pane& out) {
  if (!s.is_text()) return read_pane(s, out);
  // Trees are read from parsed values: the text is parsed first.
  OwnedValue value;
  if (!read_free(s, value.get())) return false;
  ValueSource parsed(value.get(), true);
  if (!read_pane(parsed, out)) return s.fail(parsed.take_error().message);
  return true;
}

void PaneCodec::write(Writer& w, const domain::Pane& v) { write_pane(w, v); }

}  // namespace qv::json

namespace qv::domain {

std::span<const std::string_view> pane_kind_keys(PaneKind kind) {
  return json::with_leaf_kind(kind, []<PaneKind K>() -> std::span<const std::string_view> {
    static constexpr auto keys = json::record_keys<json::Record<LeafContent<K>>>();
    return keys;
  });
}

}  // namespace qv::domain

namespace qv::domain {

bool PaneLeaf::shows_footprint() const {
  return kind == PaneKind::KlineChart && chart_kind.is_object() && chart_kind.contains("Footprint");
}

std::optional<market::Timeframe> PaneLeaf::first_kline_timeframe() const {
  for (const market::PersistStreamKind& stream : stream_type) {
    if (const auto* kline = std::get_if<market::PersistKline>(&stream.value)) return kline->timeframe;
  }
  return std::nullopt;
}

PaneSplit::PaneSplit(Axis axis_, float ratio_, Pane a_, Pane b_)
    : axis(axis_),
      ratio(ratio_),
      a(std::make_unique<Pane>(std::move(a_))),
      b(std::make_unique<Pane>(std::move(b_))) {}

PaneSplit::PaneSplit(const PaneSplit& other)
    : axis(other.axis),
      ratio(other.ratio),
      a(other.a ? std::make_unique<Pane>(*other.a) : nullptr),
      b(other.b ? std::make_unique<Pane>(*other.b) : nullptr),
      unknown(other.unknown) {}

PaneSplit& PaneSplit::operator=(const PaneSplit& other) {
  if (this != &other) *this = PaneSplit(other);
  return *this;
}

PaneSplit::~PaneSplit() = default;

Pane Pane::split(Axis axis, float ratio, Pane a, Pane b) {
  return Pane{PaneSplit(axis, ratio, std::move(a), std::move(b))};
}

bool operator==(const Pane& x, const Pane& y) {
  if (x.node.index() != y.node.index()) return false;
  if (const PaneLeaf* leaf = x.as_leaf()) return *leaf == *y.as_leaf();
  const PaneSplit& a = *x.as_split();
  const PaneSplit& b = *y.as_split();
  auto same_child = [](const std::unique_ptr<Pane>& p, const std::unique_ptr<Pane>& q) {
    return (p == nullptr || q == nullptr) ? p == q : *p == *q;
  };
  return a.axis == b.axis && a.ratio == b.ratio && a.unknown == b.unknown && same_child(a.a, b.a) &&
         same_child(a.b, b.b);
}

void assign_pane_ids(Pane& root, std::uint64_t& next_pane_id) {
  if (PaneSplit* s = root.as_split()) {
    if (s->a) assign_pane_ids(*s->a, next_pane_id);
    if (s->b) assign_pane_ids(*s->b, next_pane_id);
    return;
  }
  PaneLeaf& leaf = *root.as_leaf();
  if (!leaf.carries_pane_id()) return;
  std::uint64_t& id = leaf.settings.pane_id;
  if (id != 0) {
    if (next_pane_id < saturating_next(id)) next_pane_id = saturating_next(id);
  } else {
    id = next_pane_id;
    next_pane_id = saturating_next(next_pane_id);
  }
}

const Pane* pane_at_path(const Pane& root, std::span<const std::uint8_t> path) {
  const Pane* node = &root;
  for (std::uint8_t choice : path) {
    const PaneSplit* s = node->as_split();
    if (s == nullptr || choice > 1) return nullptr;
    node = (choice == 0 ? s->a : s->b).get();
    if (node == nullptr) return nullptr;
  }
  return node;
}

Pane* pane_at_path(Pane& root, std::span<const std::uint8_t> path) {
  return const_cast<Pane*>(pane_at_path(static_cast<const Pane&>(root), path));
}

std::expected<Pane, json::ReadError> read_pane(const nlohmann::json& value) {
  json::ValueSource s(value);
  Pane out;
  if (!json::PaneCodec::read(s, out)) return std::unexpected(s.take_error());
  return out;
}

nlohmann::json pane_to_value(const Pane& pane) { return json::to_value(pane); }

}  // namespace qv::domain

// Record tables.
QV_JSON_RECORD(::qv::domain::Dashboard);
