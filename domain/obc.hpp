// The order-book change publisher: turns a synchronised exchange book's
// snapshots and diffs into per-price-level changes for subscribers, with
// numbered epochs that start at a snapshot and gaps for every lost message or
// lost continuity.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "market/price.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"

namespace qv::domain {

using ObcQty = __int128;  // units of 10^-8

struct ObcChange {
  ObcQty added = 0;
  ObcQty removed = 0;
  market::Price price;
  bool is_ask = false;
  bool operator==(const ObcChange&) const = default;
};

struct ObcMessage {
  enum class Kind : std::uint8_t { Start, Changes, Gap };
  Kind kind = Kind::Start;
  std::uint64_t epoch = 0;
  std::uint64_t seq = 0;
  std::uint64_t ts_ms = 0;
  market::Ticker ticker;
  std::vector<ObcChange> changes;  // Changes only
};

// Process-wide ids for streams and epochs: starts at the Unix time in
// microseconds on the wall clock of the first draw's `clock`, every draw is
// larger than the one before.
std::uint64_t next_obc_id(const Clock& clock);

class ObcSubscriber {
 public:
  using Deliver = std::function<bool(const ObcMessage&)>;
  explicit ObcSubscriber(Deliver deliver) : deliver_(std::move(deliver)) {}

  // A new epoch is drawn with `clock`.
  void publish(const market::Ticker& ticker, std::uint64_t stream_id, std::uint64_t time_ms,
               const std::vector<ObcChange>& changes, const Clock& clock);
  // Offers the Gap of a stream that lost its book (when bound to it).
  void end_stream(const market::Ticker& ticker, std::uint64_t stream_id, std::uint64_t time_ms);
  void close();

 private:
  bool send(ObcMessage m) { return deliver_(m); }

  std::mutex mutex_;
  Deliver deliver_;
  std::optional<std::uint64_t> bound_stream_;
  std::optional<std::uint64_t> pending_gap_;
  std::uint64_t epoch_ = 0;
  std::uint64_t seq_ = 0;
  std::uint64_t max_ts_ms_ = 0;
  bool needs_start_ = false;
  bool closed_ = false;
};

class ObcRegistry {
 public:
  static ObcRegistry& instance();
  std::vector<std::shared_ptr<ObcSubscriber>> subscribers(const market::Ticker& ticker) const;
  std::shared_ptr<ObcSubscriber> subscribe(const market::Ticker& ticker, ObcSubscriber::Deliver deliver);
  // Closes the subscriber and removes it.
  void unsubscribe(const market::Ticker& ticker, const std::shared_ptr<ObcSubscriber>& subscriber);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<market::Ticker, std::vector<std::shared_ptr<ObcSubscriber>>> map_;
};

struct ObcBook {
  std::optional<market::Price> bid_floor;
  std::optional<market::Price> ask_ceiling;
  std::map<market::Price, ObcQty> bids;
  std::map<market::Price, ObcQty> asks;
};

using RawLevels = std::vector<std::pair<double, double>>;  // price, size as sent
using ObcLevels = std::vector<std::pair<market::Price, ObcQty>>;

// Levels on the tick grid 10^pe with at most -qe decimals of size, as Price
// and 10^-8 units; none when any level is off the grid or invalid.
std::optional<ObcLevels> convert_levels(int pe, int qe, const RawLevels& levels);
// Merges one side of a diff into `map`, appending the changes within the
// snapshot's depth (or of levels already stored).
void apply_side(std::map<market::Price, ObcQty>& map, std::optional<market::Price> bound, bool is_ask,
                const ObcLevels& levels, std::vector<ObcChange>& changes);

class ObcState {
 public:
  ObcState(market::Ticker ticker, Clock& clock);
  ~ObcState();
  ObcState(const ObcState&) = delete;
  ObcState& operator=(const ObcState&) = delete;

  void apply_snapshot(const market::TickerInfo& info, const RawLevels& bids, const RawLevels& asks);
  void apply_update(const market::TickerInfo& info, const RawLevels& bids, const RawLevels& asks);
  void disable();

  const std::optional<ObcBook>& book() const { return book_; }
  std::uint64_t stream_id() const { return stream_id_; }
  std::uint64_t last_ms() const { return last_ms_; }

 private:
  void touch_time();

  Clock& clock_;
  std::optional<ObcBook> book_;
  std::uint64_t stream_id_;
  std::uint64_t last_ms_ = 0;
  market::Ticker ticker_;
};

}  // namespace qv::domain
