#include "market/persist_stream.hpp"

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
