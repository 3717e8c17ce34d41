#include "market/venues/binance/depth_bridge.hpp"

#include <algorithm>
#include <limits>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/timer.hpp"
#include "market/rest/port_async.hpp"

namespace qv::market::binance {
namespace {

namespace asio = boost::asio;
constexpr std::string_view kTarget = log_target::kMarketAdapterBinanceStream;

// A worker that ends without a result drops `reply`, which closes the slot.
asio::awaitable<void> run_snapshot_worker(Clock& clock, rest::RequestPort requests, std::chrono::milliseconds delay,
                                          OneshotSender<SnapshotSlot::Result> reply, Ticker ticker) {
  if (delay.count() != 0) co_await sleep_for(clock, delay);
  auto started = clock.now();
  QV_LOG_INFO(log_target::kBookTransport, "stage=depth_snapshot_request ticker={}", ticker);
  // The worker that serves the request writes the queue-and-fetch record.
  auto result = co_await requests.exchange<rest::FetchDepthSnapshot>(rest::Lane::Priority, ticker);
  QV_LOG_INFO(log_target::kBookTransport, "stage=depth_snapshot_result ticker={} request_elapsed_ms={} ok={}", ticker,
              whole_ms(started, clock.now()), result.has_value());
  (void)reply.send(std::move(result));
}

DepthUpdate diff_update(const DepthDiff& diff) {
  return DepthUpdate{DepthUpdate::Kind::Diff, diff.bids, diff.asks, diff.final_id, diff.time_ms};
}

}  // namespace

DepthDiff DepthDiff::from(SpotDepth d) {
  return DepthDiff{false, d.first_id, d.final_id, 0, d.event_time, std::move(d.bids), std::move(d.asks)};
}

DepthDiff DepthDiff::from(PerpDepth d) {
  return DepthDiff{true,           d.first_id,         d.final_id, d.prev_final_id, d.transaction_time,
                   std::move(d.bids), std::move(d.asks)};
}

DiffOutcome apply_sequenced_diff(const DepthDiff& diff, DepthCache& cache,
                                 const std::optional<SizeConversion>& conversion, std::uint64_t& prev_final_id) {
  const std::uint64_t last = cache.last_update_id();
  if (last == 0 || diff.final_id <= last) return DiffSkipped{};
  if (prev_final_id == 0) {
    // U <= L + 1, without wrapping at the top of the range.
    if (diff.first_id > last && diff.first_id - last > 1) {
      return DiffOutOfSync{fmt::format("{} first event out of sync. first_id={}, final_id={}, snapshot_last_id={}",
                                       diff.perp ? "Perp" : "Spot", diff.first_id, diff.final_id, last)};
    }
  } else if (diff.perp) {
    if (diff.prev_final_id != prev_final_id) {
      return DiffOutOfSync{fmt::format("Perp out of sync. expected prev_final_id={}, got={}", prev_final_id,
                                       diff.prev_final_id)};
    }
  } else {
    std::uint64_t before = diff.first_id == 0 ? 0 : diff.first_id - 1;
    if (before != prev_final_id) {
      return DiffOutOfSync{fmt::format("Spot out of sync. expected prev_id={}, got={}", prev_final_id, before)};
    }
  }
  cache.apply(diff_update(diff), conversion);
  prev_final_id = diff.final_id;
  return DiffApplied{diff.time_ms};
}

// --- the slot -------------------------------------------------------------------

SnapshotSlot::Taken SnapshotSlot::take() {
  if (!reply_) return Closed{};
  auto reply = reply_.try_recv();
  if (reply) return Taken(std::in_place_type<Result>, std::move(*reply));
  if (reply.error() == TryRecvError::Empty) return Empty{};
  return Closed{};
}

std::chrono::milliseconds snapshot_delay(std::uint32_t attempt) {
  if (attempt == 0) return std::chrono::milliseconds(0);
  std::uint32_t shift = std::min<std::uint32_t>(attempt - 1, 4);
  return std::chrono::milliseconds(std::min<std::uint32_t>(100u << shift, 1000));
}

// --- the bridge -------------------------------------------------------------------

DepthBridge::DepthBridge(Clock& clock, boost::asio::any_io_executor executor, rest::RequestPort requests,
                         Ticker ticker, std::shared_ptr<BookChangeSink> changes)
    : clock_(clock),
      executor_(std::move(executor)),
      requests_(std::move(requests)),
      ticker_(ticker),
      changes_(std::move(changes)) {
  if (changes_) changes_->reset();
}

DepthBridge::~DepthBridge() {
  abort_worker();
  if (pending_) pending_->close();
}

void DepthBridge::abort_worker() {
  if (!worker_) return;
  worker_->emit(asio::cancellation_type::terminal);
  worker_.reset();
}

void DepthBridge::stop() {
  abort_worker();
  if (changes_) changes_->reset();
}

void DepthBridge::request_snapshot() {
  abort_worker();
  if (changes_) changes_->reset();
  auto delay = snapshot_delay(attempt_);
  if (attempt_ != std::numeric_limits<std::uint32_t>::max()) ++attempt_;
  auto [reply_tx, reply_rx] = make_oneshot<SnapshotSlot::Result>();
  auto slot = std::make_shared<SnapshotSlot>(std::move(reply_rx));
  auto signal = std::make_shared<asio::cancellation_signal>();
  asio::co_spawn(executor_, run_snapshot_worker(clock_, requests_, delay, std::move(reply_tx), ticker_),
                 asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
  worker_ = std::move(signal);
  if (phase_ == Phase::AwaitingSnapshot && pending_) pending_->close();
  phase_ = Phase::AwaitingSnapshot;
  pending_ = std::move(slot);
}

std::vector<StreamEvent> DepthBridge::poll(const TickerInfo& info, const std::optional<SizeConversion>& conversion,
                                           const StreamKind& stream) {
  if (phase_ == Phase::Live) return {};
  SnapshotSlot::Taken taken = pending_ ? pending_->take() : SnapshotSlot::Taken(SnapshotSlot::Closed{});
  if (std::holds_alternative<SnapshotSlot::Empty>(taken)) return {};
  if (std::holds_alternative<SnapshotSlot::Closed>(taken)) {
    QV_LOG_WARN(kTarget, "Binance depth snapshot worker closed for {} (attempt {}); restarting", ticker_, attempt_);
    request_snapshot();
    return {};
  }
  auto& result = std::get<SnapshotSlot::Result>(taken);
  if (!result) {
    QV_LOG_WARN(kTarget, "Binance depth snapshot failed for {} (attempt {}): {}; retrying", ticker_, attempt_,
                result.error());
    request_snapshot();
    return {};
  }
  rest::DepthSnapshot& snapshot = *result;
  if (changes_) changes_->on_snapshot(info, snapshot.bids, snapshot.asks);
  cache_.apply(DepthUpdate{DepthUpdate::Kind::Snapshot, std::move(snapshot.bids), std::move(snapshot.asks),
                           snapshot.last_update_id, snapshot.time},
               conversion);
  prev_final_id_ = 0;
  while (!buffer_.empty()) {
    DepthDiff diff = std::move(buffer_.front());
    buffer_.pop_front();
    DiffOutcome outcome = apply_sequenced_diff(diff, cache_, conversion, prev_final_id_);
    if (std::holds_alternative<DiffApplied>(outcome)) {
      if (changes_) changes_->on_diff(info, diff.bids, diff.asks);
    } else if (auto* lost = std::get_if<DiffOutOfSync>(&outcome)) {
      if (attempt_ <= 2) {
        QV_LOG_INFO(kTarget, "Binance depth snapshot bridge resync for {} (snapshot {}, attempt {}): {}", ticker_,
                    snapshot.last_update_id, attempt_, lost->text);
      } else {
        QV_LOG_WARN(kTarget,
                    "Binance depth snapshot bridge repeatedly failed for {} (snapshot {}, attempt {}): {}; retrying "
                    "with a fresh diff window",
                    ticker_, snapshot.last_update_id, attempt_, lost->text);
      }
      buffer_.clear();
      prev_final_id_ = 0;
      request_snapshot();
      return {};
    }
  }
  pending_->close();
  pending_.reset();
  worker_.reset();
  phase_ = Phase::Live;
  attempt_ = 0;
  std::vector<StreamEvent> events;
  events.emplace_back(DepthReceived{stream, cache_.book(), cache_.time_ms()});
  return events;
}

std::expected<std::pair<bool, std::uint64_t>, std::string> DepthBridge::on_diff(
    DepthDiff diff, const TickerInfo& info, const std::optional<SizeConversion>& conversion) {
  if (phase_ == Phase::AwaitingSnapshot) {
    if (buffer_.size() >= kBufferLimit) {
      if (changes_) changes_->reset();
      return std::unexpected(fmt::format(
          "Binance depth snapshot bridge buffer reached {} events for {}; reconnecting to open a fresh diff window",
          kBufferLimit, ticker_));
    }
    buffer_.push_back(std::move(diff));
    return std::pair<bool, std::uint64_t>{false, 0};
  }
  DiffOutcome outcome = apply_sequenced_diff(diff, cache_, conversion, prev_final_id_);
  if (auto* applied = std::get_if<DiffApplied>(&outcome)) {
    if (changes_) changes_->on_diff(info, diff.bids, diff.asks);
    return std::pair<bool, std::uint64_t>{true, applied->time_ms};
  }
  if (auto* lost = std::get_if<DiffOutOfSync>(&outcome)) {
    QV_LOG_WARN(kTarget, "Binance live depth lost continuity for {}: {}; requesting a fresh snapshot", ticker_,
                lost->text);
    buffer_.clear();
    buffer_.push_back(std::move(diff));
    prev_final_id_ = 0;
    request_snapshot();
  }
  return std::pair<bool, std::uint64_t>{false, 0};
}

}  // namespace qv::market::binance
