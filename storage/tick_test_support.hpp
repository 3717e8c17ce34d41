// Test support shared by the tick store tests: a fixed hour, a series key
// and small tick builders.
#pragma once

#include "storage/keys.hpp"
#include "storage/records.hpp"

#include <cstdint>
#include <vector>

namespace qv::storage::test_support {

inline constexpr std::uint64_t kH = 1714568400000ULL;  // 2024-05-01 13:00 UTC
inline const InstrumentKey kBtc{Exchange::BinanceLinear, "BTCUSDT"};

inline StoredTick tick(std::uint64_t t, std::uint64_t id, std::int64_t price = 100) {
  return {t, id, price, 1, false};
}

inline std::vector<std::uint64_t> ids(const std::vector<StoredTick>& ticks) {
  std::vector<std::uint64_t> out;
  for (const auto& t : ticks) out.push_back(t.agg_trade_id);
  return out;
}

}  // namespace qv::storage::test_support
