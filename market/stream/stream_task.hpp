// The stream task: one per live exchange stream set-up. It connects through
// the venue's hooks, runs the websocket I/O task, batches parsed events at
// about 30 Hz with depth coalescing, watches depth health, and reconnects
// after every failure with a jittered, doubling delay. It reports to its
// consumer only through StreamEvents and ends when the consumer is gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "net/ws/ws_connection.hpp"
#include "market/stream/backoff.hpp"
#include "market/stream/stream_event.hpp"
#include "market/stream/stream_settings.hpp"
#include "market/stream/trade_buffers.hpp"

namespace qv {
class Runtime;
}

namespace qv::market {

// What a venue supplies. Calls come from the task alone, one at a time.
class StreamHooks {
 public:
  virtual ~StreamHooks() = default;
  // Opens the websocket and makes the subscription; a failure text becomes
  // the Disconnected reason.
  virtual net::Task<std::expected<net::WsConnection, std::string>> connect() = 0;
  // One text message to events (in message order), or a failure text that
  // ends the connection.
  virtual std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) = 0;
  virtual std::vector<StreamEvent> on_connect() { return {}; }
  virtual std::vector<StreamEvent> on_tick() { return {}; }
  // After a depth recovery stop with a stream stale for 3 s or more.
  virtual void on_stale_depth() {}
  virtual std::vector<StreamEvent> on_disconnect() { return {}; }
};

// Hooks whose parser buffers trades: the buffers are flushed right after
// each connect, at every tick and before each Disconnected.
class TradeFlushingHooks : public StreamHooks {
 public:
  std::vector<StreamEvent> on_connect() override { return flush_trade_buffers(trade_buffers_, ticker_infos_); }
  std::vector<StreamEvent> on_tick() override { return flush_trade_buffers(trade_buffers_, ticker_infos_); }
  std::vector<StreamEvent> on_disconnect() override { return flush_trade_buffers(trade_buffers_, ticker_infos_); }

 protected:
  TradeBuffers trade_buffers_;
  TickerInfoMap ticker_infos_;
};

struct StreamTaskLimits {
  Clock::Duration flush_period = std::chrono::nanoseconds(33'333'000);
  std::size_t raw_queue = 1024;
  std::size_t max_drain = 256;
  net::IoTaskLimits io;
};

inline constexpr std::size_t kStreamEventBuffer = 512;

// How the I/O task's timing samples name a connection's streams: "[{debug},
// {debug}]" in stream order. Only connections with a depth stream are
// sampled: none for the others.
std::optional<std::string> wire_sample_text(const std::vector<StreamKind>& streams);

net::Task<void> run_stream_loop(Clock& clock, StreamHooks& hooks, StreamSettings settings, Sender<StreamEvent> events,
                                StreamTaskLimits limits = {});

// Creates the event channel (512), starts the task on the runtime and hands
// back the receiving end; dropping it ends the task at its next send.
Receiver<StreamEvent> spawn_stream_task(Runtime& runtime, Clock& clock, std::string name,
                                        std::unique_ptr<StreamHooks> hooks, StreamSettings settings,
                                        StreamTaskLimits limits = {});

}  // namespace qv::market
