#include "market/persist_stream.hpp"
#include "base/json/record_table.hpp"

namespace qv::market {

const Ticker& PersistStreamKind::ticker() const {
  return std::visit(
      [](const auto& v) -> const Ticker& {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, PersistDepthAndTrades>) {
          return v.value.ticker;
        } else {
          return v.ticker;
        }
      },
      value);
}

}  // namespace qv::market

// Record tables.
QV_JSON_RECORD(::qv::market::PersistDepth);
QV_JSON_RECORD(::qv::market::PersistKline);
QV_JSON_RECORD(::qv::market::PersistTrades);
QV_JSON_RECORD(::qv::market::Window);
