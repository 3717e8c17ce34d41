// The set of live streams the panes need (one depth stream per instrument at
// most) and the per-ticker registry of the instruments the panes show.
#pragma once

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/json/json.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"

namespace qv::domain {

namespace stream_spec {
struct Depth {
  market::Ticker ticker;
  market::StreamTicksize depth_aggr;
  market::PushFrequency push_freq;
  friend bool operator==(const Depth&, const Depth&) = default;
};
struct Kline {
  market::Ticker ticker;
  market::Timeframe timeframe = market::Timeframe::M1;
  friend bool operator==(const Kline&, const Kline&) = default;
};
struct Trades {
  market::Ticker ticker;
  friend bool operator==(const Trades&, const Trades&) = default;
};
}  // namespace stream_spec

using StreamSpec = std::variant<stream_spec::Depth, stream_spec::Kline, stream_spec::Trades>;

struct StreamSpecHash {
  std::size_t operator()(const StreamSpec& s) const noexcept;
};
using StreamSpecSet = std::unordered_set<StreamSpec, StreamSpecHash>;

// Keeps klines of exchanges with an adapter and depth and trades of crypto
// instruments the catalog knows; merges depth to one stream per instrument.
StreamSpecSet collect_stream_demand(std::vector<StreamSpec> specs,
                                    const std::unordered_map<market::Ticker, market::TickerInfo>& catalog);
// Merges depth to one stream per instrument, without filtering.
StreamSpecSet merge_stream_demand(StreamSpecSet specs);

// The application's per-ticker live buffers, as far as the shown set goes.
template <class BufferA, class BufferB>
struct ShownTickerRegistry {
  std::unordered_set<market::Ticker> shown;
  std::unordered_map<market::Ticker, std::uint64_t> registrations;
  std::uint64_t next_registration = 0;
  std::unordered_map<market::Ticker, BufferA> buffers_a;
  std::unordered_map<market::Ticker, BufferB> buffers_b;
};

template <class A, class B>
void sync_shown_tickers(ShownTickerRegistry<A, B>& registry, const std::unordered_set<market::Ticker>& shown) {
  for (const auto& t : registry.shown) {
    if (shown.contains(t)) continue;
    registry.registrations.erase(t);
    registry.buffers_a.erase(t);
    registry.buffers_b.erase(t);
  }
  for (const auto& t : shown) {
    if (registry.shown.contains(t)) continue;
    registry.registrations[t] = registry.next_registration;
    if (registry.next_registration != std::numeric_limits<std::uint64_t>::max()) ++registry.next_registration;
  }
  registry.shown = shown;
}

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::stream_spec::Depth> {
  using T = qv::domain::stream_spec::Depth;
  static constexpr std::string_view name = "Depth";
  static constexpr auto fields = std::make_tuple(required("ticker", &T::ticker), required("depth_aggr", &T::depth_aggr),
                                                 required("push_freq", &T::push_freq));
};
template <>
struct qv::json::Record<qv::domain::stream_spec::Kline> {
  using T = qv::domain::stream_spec::Kline;
  static constexpr std::string_view name = "Kline";
  static constexpr auto fields = std::make_tuple(required("ticker", &T::ticker), required("timeframe", &T::timeframe));
};
template <>
struct qv::json::Record<qv::domain::stream_spec::Trades> {
  using T = qv::domain::stream_spec::Trades;
  static constexpr std::string_view name = "Trades";
  static constexpr auto fields = std::make_tuple(required("ticker", &T::ticker));
};
template <>
struct qv::json::Variant<qv::domain::StreamSpec> {
  static constexpr std::string_view name = "StreamSpec";
  static constexpr auto alternatives =
      std::make_tuple(struct_variant("Depth"), struct_variant("Kline"), struct_variant("Trades"));
};
