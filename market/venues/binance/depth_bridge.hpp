// The depth snapshot bridge of one Binance depth stream: it buffers the
// stream's diffs while a REST snapshot is fetched in the background, applies
// the snapshot, replays the buffer under the exchange's continuity rules and
// then applies every live diff under the same rules, asking for a fresh
// snapshot whenever continuity is lost.
//
// All calls come from the depth stream's task. The snapshot worker runs as a
// task of its own on the same executor and shares only a one-shot with the
// bridge (the worker sends, the bridge's SnapshotSlot receives); the bridge
// never waits for it and learns its result at the next poll.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "base/clock.hpp"
#include "base/oneshot.hpp"
#include "market/depth_book.hpp"
#include "market/rest/port.hpp"
#include "market/stream/stream_event.hpp"
#include "market/venues/binance/stream_records.hpp"

namespace boost::asio {
class cancellation_signal;
}

namespace qv::market::binance {

// One diff of the depth stream, spot or futures.
struct DepthDiff {
  bool perp = false;
  std::uint64_t first_id = 0;       // "U"
  std::uint64_t final_id = 0;       // "u"
  std::uint64_t prev_final_id = 0;  // "pu" (futures only)
  std::uint64_t time_ms = 0;        // "E" on spot, "T" on futures
  std::vector<DepthLevel> bids;
  std::vector<DepthLevel> asks;

  static DepthDiff from(SpotDepth d);
  static DepthDiff from(PerpDepth d);
};

struct DiffApplied {
  std::uint64_t time_ms = 0;
};
struct DiffSkipped {};
struct DiffOutOfSync {
  std::string text;
};
using DiffOutcome = std::variant<DiffApplied, DiffSkipped, DiffOutOfSync>;

// The continuity rule (L: the book's last update id, P: prev_final_id):
// L = 0 or u <= L skips; the first diff after the snapshot (P = 0) needs
// U <= L + 1; later spot diffs need U - 1 = P, futures diffs pu = P. A diff
// that fits is applied and P becomes its u.
DiffOutcome apply_sequenced_diff(const DepthDiff& diff, DepthCache& cache,
                                 const std::optional<SizeConversion>& conversion, std::uint64_t& prev_final_id);

// The bridge's end of the one-shot from one snapshot worker: empty, holding
// the result, or closed (the worker ended without a result, or the bridge
// closed the slot and no longer waits on it: the worker then sees
// requester_gone() and its result is dropped). Used from one thread at a
// time, like any receiver.
class SnapshotSlot {
 public:
  using Result = rest::Result<rest::DepthSnapshot>;
  struct Empty {};
  struct Closed {};
  using Taken = std::variant<Empty, Closed, Result>;

  explicit SnapshotSlot(OneshotReceiver<Result> reply) : reply_(std::move(reply)) {}

  void close() { reply_ = {}; }
  // Takes the result out; Empty while the slot is open and waiting.
  Taken take();
  // Waits (bounded) until a result is in or the slot is closed.
  bool wait_settled(std::chrono::milliseconds timeout) { return !reply_ || reply_.wait_ready(timeout); }

 private:
  OneshotReceiver<Result> reply_;
};

// The snapshot request delay after `attempt` requests of one
// synchronisation: 0, then 100 ms doubling up to 1000 ms.
std::chrono::milliseconds snapshot_delay(std::uint32_t attempt);

class DepthBridge {
 public:
  enum class Phase : std::uint8_t { AwaitingSnapshot, Live };
  static constexpr std::size_t kBufferLimit = 2048;

  // A new bridge is Live with an empty book: every diff is skipped until the
  // first snapshot request. Snapshot requests go on `requests` (the priority
  // lane of the instrument's market), the worker on `executor`.
  DepthBridge(Clock& clock, boost::asio::any_io_executor executor, rest::RequestPort requests, Ticker ticker,
              std::shared_ptr<BookChangeSink> changes = nullptr);
  ~DepthBridge();
  DepthBridge(const DepthBridge&) = delete;
  DepthBridge& operator=(const DepthBridge&) = delete;

  // Aborts a running worker and starts a new one after snapshot_delay of the
  // attempts so far; a result for an older request is dropped.
  void request_snapshot();
  // Nothing while Live or while the snapshot is outstanding; a failed or
  // vanished worker is restarted; a snapshot is applied and the buffer
  // replayed, giving one Depth event once the replay passes.
  std::vector<StreamEvent> poll(const TickerInfo& info, const std::optional<SizeConversion>& conversion,
                                const StreamKind& stream);
  // A diff: buffered while a snapshot is awaited (an error text once 2048 are
  // waiting), applied under the continuity rule when Live. Gives whether the
  // book changed and the diff's time.
  std::expected<std::pair<bool, std::uint64_t>, std::string> on_diff(DepthDiff diff, const TickerInfo& info,
                                                                     const std::optional<SizeConversion>& conversion);
  // On disconnect: aborts the worker and resets the change sink.
  void stop();

  Phase phase() const { return phase_; }
  std::uint32_t attempt() const { return attempt_; }
  const DepthCache& cache() const { return cache_; }
  std::size_t buffered() const { return buffer_.size(); }
  // The slot of the outstanding request (tests wait on it).
  std::shared_ptr<SnapshotSlot> pending() const { return pending_; }

 private:
  void abort_worker();

  Clock& clock_;
  boost::asio::any_io_executor executor_;
  rest::RequestPort requests_;
  Ticker ticker_;
  std::shared_ptr<BookChangeSink> changes_;
  Phase phase_ = Phase::Live;
  std::shared_ptr<SnapshotSlot> pending_;
  std::shared_ptr<boost::asio::cancellation_signal> worker_;
  std::deque<DepthDiff> buffer_;
  DepthCache cache_;
  std::uint64_t prev_final_id_ = 0;
  std::uint32_t attempt_ = 0;
};

}  // namespace qv::market::binance
