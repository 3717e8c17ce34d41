// The JSON form of the pane tree: the split and leaf records, which leaf keys
// are strict and which fall back, the depth limit, and the dashboard.
#include "domain/pane_tree.hpp"

#include "base/json/record_table.hpp"
#include "base/json/value.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace qv::domain {
namespace {

// A leaf content read and written as the record of variant K.
template <PaneKind K>
struct LeafContent : PaneLeaf {};

}  // namespace
}  // namespace qv::domain

namespace qv::json {

namespace {

// Splits above the pane being read or written (the root is at 0).
thread_local int pane_depth = 0;

struct DepthStep {
  DepthStep() { ++pane_depth; }
  ~DepthStep() { --pane_depth; }
  DepthStep(const DepthStep&) = delete;
  DepthStep& operator=(const DepthStep&) = delete;
};

// A subtree owned by its split, one level deeper.
struct PaneBox {
  template <class Src>
  static bool read(Src& s, std::unique_ptr<domain::Pane>& out) {
    DepthStep step;
    if (pane_depth > domain::kMaxPaneDepth) return s.fail("recursion limit exceeded");
    auto pane = std::make_unique<domain::Pane>();
    if (!PaneCodec::read(s, *pane)) return false;
    out = std::move(pane);
    return true;
  }
  template <class W>
  static void write(W& w, const std::unique_ptr<domain::Pane>& v) {
    DepthStep step;
    PaneCodec::write(w, v ? *v : domain::Pane::starter());
  }
};

using L = domain::PaneLeaf;
using Streams = std::vector<market::PersistStreamKind>;

// The leaf keys. Strict keys fail the leaf (and the tree); tolerant ones take
// their fallback: lists empty, no link group, the default settings (pane id
// 0, which the workspace replaces by a fresh one).
constexpr auto kLayout = required("layout", &L::layout);
constexpr auto kChartKind = required("kind", &L::chart_kind);
constexpr auto kStudies =
    tolerant_defaulted("studies", &L::studies, +[] { return std::vector<domain::HeatmapStudy>{}; });
constexpr auto kIndicators =
    tolerant_defaulted("indicators", &L::indicators, +[] { return std::vector<domain::HeatmapIndicator>{}; });
constexpr auto kStreamsLenient = tolerant_defaulted("stream_type", &L::stream_type, +[] { return Streams{}; });
constexpr auto kStreamsStrict = required("stream_type", &L::stream_type);
constexpr auto kSettingsLenient = tolerant("settings", &L::settings, +[] { return domain::PaneSettings{}; });
constexpr auto kSettingsStrict = required("settings", &L::settings);
constexpr auto kLinkGroup =
    tolerant_defaulted("link_group", &L::link_group, +[] { return std::optional<domain::LinkGroup>{}; });

}  // namespace

template <>
struct Record<qv::domain::PaneSplit> {
  using T = qv::domain::PaneSplit;
  static constexpr std::string_view name = "Split";
  // A ratio that is not finite is written as an even split (null reads so).
  static constexpr auto fields =
      std::make_tuple(required("axis", &T::axis), required<FiniteFloat<0.5f>>("ratio", &T::ratio),
                      required<PaneBox>("a", &T::a), required<PaneBox>("b", &T::b));
};

#define QV_LEAF_RECORD(K, ...)                                      \
  template <>                                                       \
  struct Record<qv::domain::LeafContent<qv::domain::PaneKind::K>> { \
    static constexpr std::string_view name = #K;                    \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);    \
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

void write_pane(Writer& w, const domain::Pane& v) {
  const domain::PaneSplit* split = v.as_split();
  if (split != nullptr && pane_depth >= domain::kMaxPaneDepth) {
    // Its subtrees would be deeper than any reader takes.
    QV_LOG_WARN(log_target::kDomain, "a pane tree deeper than {} splits was written with a starter pane in its place",
                domain::kMaxPaneDepth);
    return write_pane(w, domain::Pane::starter());
  }
  w.begin_object();
  if (split != nullptr) {
    w.key(kPaneNames[0]);
    RecordCodec<domain::PaneSplit>::write(w, *split);
  } else {
    const domain::PaneLeaf& leaf = *v.as_leaf();
    w.key(kPaneNames[static_cast<std::size_t>(leaf.kind) + 1]);
    with_leaf_kind(leaf.kind, [&]<domain::PaneKind K>() {
      domain::LeafContent<K> content;
      static_cast<domain::PaneLeaf&>(content) = leaf;
      RecordCodec<domain::LeafContent<K>>::write(w, content);
    });
  }
  w.end_object();
}

// A pane from a parsed value: a one-key object naming the variant, whose
// value is the variant's object (a bare name is never a pane: every variant
// carries fields).
bool read_pane(Source& s, domain::Pane& out) {
  const Kind k = s.peek();
  if (k == Kind::Error) return false;
  if (k == Kind::String) {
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
  if (idx == 0) {
    domain::PaneSplit split;
    if (!RecordCodec<domain::PaneSplit>::read_shape(s, split, true, "struct variant")) return false;
    out.node = std::move(split);
  } else {
    const auto kind = static_cast<domain::PaneKind>(idx - 1);
    const bool ok = with_leaf_kind(kind, [&]<domain::PaneKind K>() {
      domain::LeafContent<K> content;
      if (!RecordCodec<domain::LeafContent<K>>::read_shape(s, content, true, "struct variant")) return false;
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

std::expected<Pane, json::ReadError> read_pane(const nlohmann::json& value) {
  json::ValueSource s(value);
  Pane out;
  if (!json::PaneCodec::read(s, out)) return std::unexpected(s.take_error());
  return out;
}

nlohmann::json pane_to_value(const Pane& pane) { return json::to_value(pane); }

}  // namespace qv::domain

// Record tables.
QV_JSON_RECORD(::qv::domain::ViewConfig);
QV_JSON_RECORD(::qv::domain::Dashboard);
