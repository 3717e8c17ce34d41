#include "market/stream/trade_buffers.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace qv::market {

std::vector<StreamEvent> flush_trade_buffers(TradeBuffers& buffers, const TickerInfoMap& infos) {
  std::vector<StreamEvent> events;
  for (auto& [ticker, trades] : buffers.buffers_) {
    if (trades.empty()) continue;
    std::stable_sort(trades.begin(), trades.end(), [](const Trade& a, const Trade& b) {
      if (a.time != b.time) return a.time < b.time;
      return a.agg_trade_id.value_or(0) < b.agg_trade_id.value_or(0);
    });
    std::uint64_t latest = trades.back().time;
    const auto* entry = infos.get(ticker);
    if (!entry) {
      if (trades.size() > TradeBuffers::kUnknownTickerCap) {
        trades.erase(trades.begin(), trades.end() - static_cast<std::ptrdiff_t>(TradeBuffers::kUnknownTickerCap));
        if (buffers.warned_.insert(ticker).second) {
          QV_LOG_WARN(log_target::kMarketAdapterWs, "Trades of {} have no ticker information; keeping the latest {}",
                      ticker.as_str(), TradeBuffers::kUnknownTickerCap);
        }
      }
      continue;
    }
    std::vector<Trade> taken;
    taken.swap(trades);
    taken.shrink_to_fit();
    events.emplace_back(TradesReceived{StreamKind{StreamKind::Trades{entry->info}}, std::move(taken),
                                       latest - latest % 33});
  }
  return events;
}

}  // namespace qv::market
