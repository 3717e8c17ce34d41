#include "storage/tick_hour_validation.hpp"

#include "storage/keys.hpp"
#include "storage/tick_chunk.hpp"

#include <fmt/format.h>

namespace qv::storage {

std::expected<TickHourSummary, std::string> validate_tick_hour(std::uint64_t hour_start_ms, std::string_view chunk,
                                                               bool require_contiguous_ids) {
  if (hour_start_ms % kHourMs != 0) return std::unexpected(fmt::format("unaligned hour {}", hour_start_ms));
  auto decoded = TickChunk::decode(chunk);
  if (!decoded) return std::unexpected(decoded.error().to_string());
  std::vector<StoredTick>& ticks = *decoded;
  std::uint64_t end = saturating_add(hour_start_ms, kHourMs);
  for (const auto& t : ticks)
    if (t.time_ms < hour_start_ms || t.time_ms >= end)
      return std::unexpected(fmt::format("tick {} outside target hour {}..{}", t.time_ms, hour_start_ms, end - 1));
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const auto& a = ticks[i - 1];
    const auto& b = ticks[i];
    bool ordered = a.time_ms < b.time_ms || (a.time_ms == b.time_ms && a.agg_trade_id <= b.agg_trade_id);
    if (!ordered) return std::unexpected(std::string("ticks are not ordered by time/id"));
  }
  std::size_t with_id = 0;
  for (const auto& t : ticks) with_id += t.agg_trade_id != 0;
  if (with_id > 0 && with_id < ticks.size()) return std::unexpected(std::string("mixed missing/present aggTradeId values"));
  if (with_id == ticks.size() && require_contiguous_ids) {
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      std::uint64_t prev = ticks[i - 1].agg_trade_id;
      if (prev == UINT64_MAX || ticks[i].agg_trade_id != prev + 1)
        return std::unexpected(std::string("non-contiguous aggTradeId range"));
    }
  }
  TickHourSummary s;
  if (!ticks.empty()) {
    s.first_time_ms = ticks.front().time_ms;
    s.last_time_ms = ticks.back().time_ms;
    if (ticks.front().agg_trade_id != 0) s.first_agg_trade_id = ticks.front().agg_trade_id;
    if (ticks.back().agg_trade_id != 0) s.last_agg_trade_id = ticks.back().agg_trade_id;
  }
  s.tick_count = ticks.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(ticks.size());
  s.ticks = std::move(ticks);
  return s;
}

}  // namespace qv::storage
