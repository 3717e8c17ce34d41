// Fan-out fetches whose results are taken in the order they finish: the
// daily-open kline requests (one per instrument) and a venue's catalog
// requests (one per market kind).
//
//   FetchSet<DailyOpenResult> set(co_await boost::asio::this_coro::executor);
//   set.add(daily_open_fetch(client, ticker, info, start, end));
//   while (auto done = co_await set.next()) { ... }   // nullopt: the set is empty
//
// The fetches run as coroutines on the set's executor. A set that goes away
// cancels the fetches still running: one that waits for room in a lane sends
// nothing, one that waits for its reply drops the reply slot, and none sends
// a further request.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>

#include "base/channel_async.hpp"
#include "market/rest/client.hpp"

namespace qv::market::rest {

template <class T>
class FetchSet {
 public:
  explicit FetchSet(boost::asio::any_io_executor executor, std::size_t capacity = 64)
      : executor_(std::move(executor)) {
    auto [tx, rx] = make_channel<T>(capacity);
    tx_ = std::move(tx);
    rx_ = std::move(rx);
  }

  void add(Awaitable<T> fetch) {
    ++pending_;
    // Each fetch races its own stop channel, which closes when the set goes.
    auto [stop_tx, stop_rx] = make_channel<char>(1);
    stops_.push_back(std::move(stop_tx));
    boost::asio::co_spawn(executor_, run(std::move(fetch), tx_, std::move(stop_rx)), boost::asio::detached);
  }

  // The next finished fetch; nullopt once the set holds none.
  Awaitable<std::optional<T>> next() {
    if (pending_ == 0) co_return std::nullopt;
    auto got = co_await rx_.recv();
    --pending_;
    if (!got) co_return std::nullopt;
    co_return std::move(*got);
  }

  std::size_t size() const noexcept { return pending_; }

 private:
  static Awaitable<void> run(Awaitable<T> fetch, Sender<T> tx, Receiver<char> stop) {
    using namespace boost::asio::experimental::awaitable_operators;
    // The stop wins only once the set is gone; the fetch is then cancelled.
    auto done = co_await (std::move(fetch) || stop.recv());
    if (done.index() == 0) (void)co_await tx.send(std::move(std::get<0>(done)));
  }

  boost::asio::any_io_executor executor_;
  Sender<T> tx_;
  Receiver<T> rx_;
  std::vector<Sender<char>> stops_;
  std::size_t pending_ = 0;
};

using DailyOpenResult = std::pair<Ticker, Result<std::vector<Kline>>>;
using CatalogResult = std::pair<MarketKind, Result<TickerInfoMap>>;

// One kline request for the instrument's daily bar: D1 over [start, end].
// The fetch shares the job's client.
Awaitable<DailyOpenResult> daily_open_fetch(std::shared_ptr<const RequestPortClient> client, Ticker ticker,
                                            TickerInfo info, std::uint64_t start_ms, std::uint64_t end_ms);
// The instruments of one market kind of a venue; owns its client copy.
Awaitable<CatalogResult> catalog_fetch(RequestPortClient client, Venue venue, MarketKind market);

}  // namespace qv::market::rest
