// Validation of one stored or downloaded tick hour before it is trusted.
#pragma once

#include "storage/records.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::storage {

struct TickHourSummary {
  std::optional<std::uint64_t> first_time_ms;
  std::optional<std::uint64_t> last_time_ms;
  std::optional<std::uint64_t> first_agg_trade_id;
  std::optional<std::uint64_t> last_agg_trade_id;
  std::uint32_t tick_count = 0;
  std::vector<StoredTick> ticks;
};

// Decodes the chunk and checks that every trade lies in the hour, that the
// trades are ordered by (time, id), that ids are all present or all absent
// and, when asked, contiguous. Failures are English texts.
std::expected<TickHourSummary, std::string> validate_tick_hour(std::uint64_t hour_start_ms, std::string_view chunk,
                                                               bool require_contiguous_ids);

}  // namespace qv::storage
