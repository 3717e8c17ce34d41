#include "market/stream/stream_task.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include "base/channel_async.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/panic.hpp"
#include "base/runtime.hpp"
#include "base/timer.hpp"
#include "net/ws/io_task.hpp"
#include "market/stream/depth_watchdog.hpp"
#include "market/stream/event_batch.hpp"

namespace qv::market {
namespace {

namespace asio = boost::asio;
using net::IoTaskItem;

bool has_depth_stream(const std::vector<StreamKind>& streams) {
  for (const auto& s : streams) {
    if (std::holds_alternative<StreamKind::Depth>(s.value)) return true;
  }
  return false;
}

// A watchdog stop drops the depth updates of its pass; everything else of the
// pass (trades already taken out of the buffers above all) still goes out.
std::vector<StreamEvent> without_depth(std::vector<StreamEvent> events) {
  std::erase_if(events, [](const StreamEvent& e) { return std::holds_alternative<DepthReceived>(e); });
  return events;
}

constexpr Clock::Duration kTraceInterval = std::chrono::seconds(5);

StreamStop io_task_exited() { return {StreamStop::Kind::Transport, "I/O task exited"}; }

std::string panic_text(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const Panic& p) {
    return p.message();
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
  }
  return "unknown failure";
}

}  // namespace

std::optional<std::string> wire_sample_text(const std::vector<StreamKind>& streams) {
  if (!has_depth_stream(streams)) return std::nullopt;
  std::string list = "[";
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (i) list += ", ";
    list += streams[i].debug_string();
  }
  return list + "]";
}

net::Task<void> run_stream_loop(Clock& clock, StreamHooks& hooks, StreamSettings settings, Sender<StreamEvent> events,
                                StreamTaskLimits limits) {
  auto executor = co_await asio::this_coro::executor;
  const StreamList streams = settings.streams ? settings.streams : std::make_shared<const std::vector<StreamKind>>();

  // Sends in order; false once the consumer is gone.
  auto send_all = [&](std::vector<StreamEvent> list) -> net::Task<bool> {
    for (auto& e : list) {
      StreamEvent item = std::move(e);
      auto sent = co_await events.send(std::move(item));
      if (!sent) co_return false;
    }
    co_return true;
  };

  if (streams->empty()) {
    StreamEvent e = Disconnected{"Empty stream payload", streams};
    (void)co_await events.send(std::move(e));
    co_return;
  }
  const bool has_depth = has_depth_stream(*streams);
  const std::optional<std::string> wire_sample = wire_sample_text(*streams);
  Backoff backoff = kInitialBackoff;

  for (;;) {
    auto connection = co_await hooks.connect();
    if (!connection) {
      std::vector<StreamEvent> down;
      down.emplace_back(Disconnected{connection.error(), streams});
      {
        std::vector<StreamEvent> out_list = std::move(down);
        bool delivered = co_await send_all(std::move(out_list));
        if (!delivered) co_return;
      }
      co_await sleep_for(clock, jittered_backoff(backoff));
      next_reconnect_backoff(backoff);
      continue;
    }

    // The I/O task of this connection; its outcome (a panic text, if any)
    // arrives on io_done.
    auto raw = make_channel<IoTaskItem>(limits.raw_queue);
    Receiver<IoTaskItem> raw_rx = std::move(raw.second);
    Sender<IoTaskItem> tick_tx = raw.first;
    auto io_done_channel = make_channel<std::optional<std::string>>(1);
    Receiver<std::optional<std::string>> io_done = std::move(io_done_channel.second);
    auto close_connection = connection->closer();
    asio::co_spawn(executor,
                   net::run_ws_io_task(clock, std::move(*connection), wire_sample, std::move(raw.first),
                                       settings.heartbeat, settings.text_ping, limits.io),
                   [tx = std::move(io_done_channel.first)](std::exception_ptr e) mutable {
                     (void)tx.try_send(e ? std::optional<std::string>(panic_text(e)) : std::nullopt);
                   });

    // The flush timer: each tick is a FlushTick in the raw queue. A tick
    // that finds the queue full is not lost: every wake-up checks the
    // deadline first.
    DeadlineTimers ticks(clock, executor);
    std::uint64_t tick_generation = 0;
    Clock::Instant tick_deadline{};
    auto arm_tick = [&](Clock::Instant deadline) {
      tick_deadline = deadline;
      ++tick_generation;
      ticks.start(deadline, [tx = tick_tx, gen = tick_generation]() mutable {
        (void)tx.try_send(net::FlushTick{gen});
      });
    };

    bool consumer_gone = false;
    std::optional<StreamStop> end_reason;
    DepthWatchdog watchdog(*streams, clock.now());

    {
      std::vector<StreamEvent> out_list = hooks.on_connect();
      bool delivered = co_await send_all(std::move(out_list));
      if (!delivered) consumer_gone = true;
    }
    if (!consumer_gone) {
      std::vector<StreamEvent> up;
      up.emplace_back(Connected{streams});
      {
        std::vector<StreamEvent> out_list = std::move(up);
        bool delivered = co_await send_all(std::move(out_list));
        if (!delivered) consumer_gone = true;
      }
    }
    arm_tick(clock.now() + limits.flush_period);
    // The depth transport trace: at most one per 5 s, the first batch with
    // depth events is traced at once.
    auto last_trace_at = clock.now() - kTraceInterval;
    std::uint64_t tick_late_max_ms = 0;

    while (!consumer_gone && !end_reason) {
      auto item = co_await raw_rx.recv();
      auto now = clock.now();
      if (now >= tick_deadline) {
        // The tick comes first when both are due.
        tick_late_max_ms = std::max(tick_late_max_ms, whole_ms(now - tick_deadline));
        auto tick_events = hooks.on_tick();
        watchdog.observe(tick_events, now, clock.unix_millis());
        if (auto reason = watchdog.check(now)) {
          end_reason = std::move(reason);
          {
            std::vector<StreamEvent> out_list = without_depth(std::move(tick_events));
            bool delivered = co_await send_all(std::move(out_list));
            if (!delivered) consumer_gone = true;
          }
          break;
        }
        bool delivered = co_await send_all(std::move(tick_events));
        if (!delivered) {
          consumer_gone = true;
          break;
        }
        arm_tick(clock.now() + limits.flush_period);
      }
      if (item && std::holds_alternative<net::FlushTick>(*item)) continue;

      // A pass: this item and up to max_drain more already waiting.
      EventBatch batch;
      std::optional<StreamStop> reason;
      const auto batch_start = now;
      std::uint64_t raw_queue_ms = 0;
      std::size_t drained = 0;
      auto handle = [&](std::optional<IoTaskItem>& it) {
        if (!it) {
          reason = io_task_exited();
          return;
        }
        if (auto* failure = std::get_if<net::IoFailure>(&*it)) {
          reason = StreamStop{StreamStop::Kind::Transport, std::move(failure->text)};
          return;
        }
        auto* message = std::get_if<net::IoMessage>(&*it);
        if (!message) return;
        raw_queue_ms = std::max(raw_queue_ms, whole_ms(clock.now() - message->received_at));
        if (!has_depth) backoff = kInitialBackoff;
        if (message->payload.empty()) return;
        auto parsed = hooks.parse(message->payload);
        if (!parsed) {
          reason = StreamStop{StreamStop::Kind::Parse, std::move(parsed.error())};
          return;
        }
        batch.push_coalesced(std::move(*parsed));
      };
      handle(item);
      for (; !reason && drained < limits.max_drain; ++drained) {
        auto next = raw_rx.try_recv();
        if (!next) break;
        std::optional<IoTaskItem> taken(std::move(*next));
        handle(taken);
      }

      now = clock.now();
      auto now_ms = clock.unix_millis();
      watchdog.observe(batch.events, now, now_ms);
      if (auto stop = watchdog.check(now)) {
        end_reason = std::move(stop);
        {
          std::vector<StreamEvent> out_list = without_depth(std::move(batch.events));
          bool delivered = co_await send_all(std::move(out_list));
          if (!delivered) consumer_gone = true;
        }
        break;
      }
      if (!reason && watchdog.healthy_for_backoff_reset(now, now_ms)) backoff = kInitialBackoff;
      std::vector<std::pair<std::string, std::uint64_t>> trace;  // stream text, source time
      if (now - last_trace_at >= kTraceInterval) {
        for (const auto& event : batch.events) {
          if (const auto* depth = std::get_if<DepthReceived>(&event)) {
            trace.emplace_back(depth->stream.debug_string(), depth->source_ms);
          }
        }
      }
      const auto reconcile_ms = whole_ms(clock.now() - batch_start);
      const auto send_start = clock.now();
      // Events parsed before a failing message are still delivered.
      bool delivered = co_await send_all(std::move(batch.events));
      if (!trace.empty()) {
        last_trace_at = clock.now();
        const auto wall_ms = std::max<std::int64_t>(clock.unix_millis(), 0);
        const auto send_wait_ms = whole_ms(clock.now() - send_start);
        for (const auto& [stream, source_ms] : trace) {
          const auto age_ms = static_cast<std::int64_t>(wall_ms) > static_cast<std::int64_t>(source_ms)
                                  ? static_cast<std::uint64_t>(wall_ms) - source_ms
                                  : 0;
          QV_LOG_INFO(log_target::kBookTransport,
                      "stage=adapter stream={} source_ms={} source_age_ms={} raw_queue_ms={} drained={} "
                      "reconcile_ms={} event_send_wait_ms={} tick_late_max_ms={}",
                      stream, source_ms, age_ms, raw_queue_ms, drained, reconcile_ms, send_wait_ms,
                      tick_late_max_ms);
        }
        tick_late_max_ms = 0;
      }
      if (!delivered) {
        consumer_gone = true;
        break;
      }
      end_reason = std::move(reason);
    }

    // Ending: stop the timer and the I/O task and wait until both are gone.
    tick_tx = Sender<IoTaskItem>();
    co_await ticks.drain();
    // Dropping the connection and the queue ends the I/O task wherever it
    // waits.
    close_connection();
    { auto drop = std::move(raw_rx); }
    auto io_outcome = co_await io_done.recv();
    if (io_outcome && *io_outcome) {
      QV_LOG_ERROR(log_target::kMarketAdapterWs, "WebSocket I/O task panicked (reconnecting): {}", **io_outcome);
    }
    if (consumer_gone) co_return;

    StreamStop stop = end_reason ? std::move(*end_reason) : io_task_exited();
    if (stop.kind == StreamStop::Kind::DepthRecovery) {
      QV_LOG_WARN(log_target::kBookTransport, "{}; reconnect_backoff_base_ms={}", stop.text,
                  signed_whole_ms(backoff));
      if (watchdog.has_long_stale_entry(clock.now())) hooks.on_stale_depth();
    }
    auto closing = hooks.on_disconnect();
    closing.emplace_back(Disconnected{std::move(stop.text), streams});
    {
      std::vector<StreamEvent> out_list = std::move(closing);
      bool delivered = co_await send_all(std::move(out_list));
      if (!delivered) co_return;
    }

    co_await sleep_for(clock, jittered_backoff(backoff));
    next_reconnect_backoff(backoff);
  }
}

Receiver<StreamEvent> spawn_stream_task(Runtime& runtime, Clock& clock, std::string name,
                                        std::unique_ptr<StreamHooks> hooks, StreamSettings settings,
                                        StreamTaskLimits limits) {
  auto [tx, rx] = make_channel<StreamEvent>(kStreamEventBuffer);
  runtime.spawn(std::move(name),
                [](Clock& c, std::unique_ptr<StreamHooks> h, StreamSettings s, Sender<StreamEvent> out,
                   StreamTaskLimits l) -> net::Task<void> {
                  co_await run_stream_loop(c, *h, std::move(s), std::move(out), l);
                }(clock, std::move(hooks), std::move(settings), std::move(tx), limits));
  return std::move(rx);
}

}  // namespace qv::market
