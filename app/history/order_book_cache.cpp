#include "app/history/order_book_cache.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

#include <string>

namespace qv::app {

bool persist_live_order_book_samples(const RuntimeHandle& runtime, const std::optional<storage::ObStore>& store,
                                     const market::Ticker& ticker, std::vector<storage::StoredObSample> samples) {
  if (samples.empty() || !store) return false;
  storage::InstrumentKey key{ticker.exchange(), std::string(ticker.as_str())};
  spawn_app_blocking(runtime, "ob-live-cache",
                     [store = *store, key = std::move(key), ticker, samples = std::move(samples)]() mutable {
                       if (auto written = store.write_hour(key, samples); !written) {
                         QV_LOG_WARN(log_target::kAppExchangeApp, "OB local live cache {}: {}", ticker, written.error());
                       }
                     });
  return true;
}

}  // namespace qv::app
