#include "app/intake/tick_allowlist_check.hpp"

#include <variant>

namespace qv::app {

market::Timeframe fallback_timeframe(const domain::PaneLeaf& leaf) {
  for (const market::PersistStreamKind& stream : leaf.stream_type) {
    if (const auto* kline = std::get_if<market::PersistKline>(&stream.value)) return kline->timeframe;
  }
  return market::Timeframe::M15;
}

}  // namespace qv::app
