// The chart state every data pane of the pane tree carries under "settings":
// its stable id, the bar basis it shows, the size last chosen for each kind
// of bar, the pane kind's visual configuration and the chart presentation.
//
//   PaneSettings s{.pane_id = 7, .selected_basis = Basis{TickCount{500}}};
//   json::write(s);   // {"pane_id":7,"tick_multiply":null,"visual_config":null,
//                     //  "selected_basis":{"Tick":500},"presentation":null}
//
// Every field has a default (pane 0, every optional field none), so {} and
// [] read; null reads as none except for `pane_id`. The writer always writes
// `pane_id`, `tick_multiply`, `visual_config`, `selected_basis` and
// `presentation` (null when none) and leaves the seven `last_*` /
// `no_time_lookback_days` keys out when none. Read errors name the record
// "struct Settings"; keys it does not know are skipped and not written back.
#pragma once

#include "base/json/json.hpp"
#include "domain/config/chart_presentation.hpp"
#include "domain/config/visual_config.hpp"
#include "market/timeframe.hpp"
#include "market/variant_member.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <variant>

namespace qv::domain {

// The sizes the non-time bases carry, each written as its bare number.
struct TickCount {
  std::uint16_t value = 0;
  friend bool operator==(TickCount, TickCount) = default;
};
struct VolumeSize {
  std::int64_t value = 0;
  friend bool operator==(VolumeSize, VolumeSize) = default;
};
struct RangeSize {
  std::uint32_t value = 0;
  friend bool operator==(RangeSize, RangeSize) = default;
};
struct RenkoSize {
  std::uint32_t value = 0;
  friend bool operator==(RenkoSize, RenkoSize) = default;
};

// Ticks a bar must move in its direction, and ticks against it that start a
// new bar.
struct TrendReversalSize {
  std::uint32_t trend_ticks = 0;
  std::uint32_t reversal_ticks = 0;
  friend bool operator==(TrendReversalSize, TrendReversalSize) = default;
};

// How the bars of a chart are formed: {"Time": "M5"}, {"Tick": 500},
// {"Volume": -5}, {"Range": 10}, {"Renko": 4},
// {"TrendReversal": {"trend_ticks": 3, "reversal_ticks": 6}}.
using Basis = std::variant<market::Timeframe, TickCount, VolumeSize, RangeSize, RenkoSize, TrendReversalSize>;

// The chart presentation of a pane: the chart's record, which the pane tree
// only carries (read strictly, object or array form; null is none).
using PanePresentation = ChartPresentation;

struct PaneSettings {
  std::uint64_t pane_id = 0;
  std::optional<market::TickMultiplier> tick_multiply;
  std::optional<VisualConfig> visual_config;
  std::optional<Basis> selected_basis;
  std::optional<std::uint16_t> last_tick_count;
  std::optional<std::int64_t> last_volume_size;
  std::optional<std::uint32_t> last_range_size;
  std::optional<std::uint32_t> last_renko_size;
  std::optional<TrendReversalSize> last_trend_reversal_size;
  std::optional<Basis> last_no_time;
  std::optional<std::uint32_t> no_time_lookback_days;
  std::optional<PanePresentation> presentation;
  friend bool operator==(const PaneSettings&, const PaneSettings&) = default;
};

}  // namespace qv::domain

template <>
struct qv::json::Codec<qv::domain::TickCount> : VariantMember {};
template <>
struct qv::json::Codec<qv::domain::VolumeSize> : VariantMember {};
template <>
struct qv::json::Codec<qv::domain::RangeSize> : VariantMember {};
template <>
struct qv::json::Codec<qv::domain::RenkoSize> : VariantMember {};

template <>
struct qv::json::Record<qv::domain::TrendReversalSize> {
  using T = qv::domain::TrendReversalSize;
  static constexpr std::string_view name = "TrendReversalSize";
  static constexpr auto fields =
      std::make_tuple(required("trend_ticks", &T::trend_ticks), required("reversal_ticks", &T::reversal_ticks));
};

template <>
struct qv::json::Variant<qv::domain::Basis> {
  static constexpr std::string_view name = "Basis";
  static constexpr auto alternatives = std::make_tuple(newtype("Time"), newtype("Tick"), newtype("Volume"),
                                                       newtype("Range"), newtype("Renko"), newtype("TrendReversal"));
};

template <>
struct qv::json::Record<qv::domain::PaneSettings> {
  using T = qv::domain::PaneSettings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::make_tuple(
      defaulted("pane_id", &T::pane_id), optional("tick_multiply", &T::tick_multiply),
      optional("visual_config", &T::visual_config), optional("selected_basis", &T::selected_basis),
      omitted_at_default("last_tick_count", &T::last_tick_count),
      omitted_at_default("last_volume_size", &T::last_volume_size),
      omitted_at_default("last_range_size", &T::last_range_size),
      omitted_at_default("last_renko_size", &T::last_renko_size),
      omitted_at_default("last_trend_reversal_size", &T::last_trend_reversal_size),
      omitted_at_default("last_no_time", &T::last_no_time),
      omitted_at_default("no_time_lookback_days", &T::no_time_lookback_days),
      optional("presentation", &T::presentation));
};
