// The kinds of data a history job fetches, and the ordered plan of source
// steps a job tries for a kind.
#pragma once

#include "market/data_kind.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::app {

// One byte: Tick 0, Kline 1, OpenInterest 2, Funding 3, Delta 4,
// Liquidation 5; the JSON text is the name in quotes. It is the market
// layer's data kind, under the name the history jobs use.
using HistoryDataKind = market::DataKind;

// The length of the kind's JSON text: its name plus the two quotes.
std::size_t encoded_len(HistoryDataKind kind);

// What decides a job's plan, packed into one 32-bit value by the callers:
// bit 0 the maker's collector can serve the request, bit 8 the range reaches
// into the current UTC hour, bits 16..23 the data-source mode byte, bits
// 24..31 the kind.
struct SourcePlanInputs {
  bool collector = false;
  bool current_hour = false;
  std::uint8_t mode = 0;
  HistoryDataKind kind = HistoryDataKind::Tick;

  std::uint32_t pack() const noexcept;
  static SourcePlanInputs unpack(std::uint32_t packed) noexcept;
};

// The steps of a plan in the order they are tried (each 0..5, step 0 always
// first), and whether the job may fall back once the plan is exhausted.
struct SourcePlan {
  std::vector<std::uint8_t> steps;
  bool fallback = false;
  friend bool operator==(const SourcePlan&, const SourcePlan&) = default;
};

SourcePlan source_steps_for(std::uint32_t packed);

}  // namespace qv::app
