// The stream ingest path, payload in, events out: parsing Binance-like
// combined-stream frames (aggTrade and depthUpdate), buffering trades,
// coalescing depth updates, flushing a batch every 64 messages.
//   ingest/ours      simdjson on-demand straight into trades and depth books
//   ingest/dom       the same, parsing each message into an nlohmann DOM first
//   loopback         a websocket server on 127.0.0.1 → connect_websocket → the
//                    stream task → a consumer; messages per second on one
//                    connection (the server is a few lines of plain Asio)
// Counters: msgs/s (items_per_second) and allocs/msg (a counting operator
// new). The last lines print the ratio dom / ours.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>
#include <simdjson.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "bench/bench_report.hpp"
#include "base/channel.hpp"
#include "base/numbers.hpp"
#include "net/proxy.hpp"
#include "market/stream/event_batch.hpp"
#include "market/stream/stream_task.hpp"
#include "market/stream/trade_buffers.hpp"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

}  // namespace

// A counting allocator for the whole program (GCC cannot see that new and
// delete here pair up).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace qv::market;
namespace net = qv::net;

const TickerInfo& btc_info() {
  static const TickerInfo info = TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceLinear), 0.1f, 0.001f, {});
  return info;
}
const StreamKind& depth_stream() {
  static const StreamKind kind{StreamKind::Depth{btc_info(), StreamTicksize::client(), PushFrequency::server_default()}};
  return kind;
}

std::vector<std::string> make_frames(std::size_t n, std::uint64_t t = 1'700'000'000'000) {
  std::mt19937_64 rng(11);
  std::vector<std::string> frames;
  frames.reserve(n);
  std::uint64_t id = 1;
  for (std::size_t i = 0; i < n; ++i) {
    t += rng() % 3;
    double price = 43000.0 + static_cast<double>(rng() % 2000) / 10.0;
    if (i % 4 != 3) {
      frames.push_back(fmt::format(
          R"({{"stream":"btcusdt@aggTrade","data":{{"e":"aggTrade","E":{},"s":"BTCUSDT","a":{},"p":"{:.1f}","q":"{:.3f}","f":{},"l":{},"T":{},"m":{}}}}})",
          t + 3, id, price, static_cast<double>(rng() % 5000) / 1000.0 + 0.001, id * 2, id * 2 + 1, t,
          (rng() & 1) ? "true" : "false"));
      ++id;
    } else {
      std::string bids, asks;
      for (int l = 0; l < 10; ++l) {
        bids += fmt::format(R"({}["{:.1f}","{:.3f}"])", l ? "," : "", price - l * 0.1, 0.5 + l);
        asks += fmt::format(R"({}["{:.1f}","{:.3f}"])", l ? "," : "", price + 0.1 + l * 0.1, 0.7 + l);
      }
      frames.push_back(fmt::format(
          R"({{"stream":"btcusdt@depth@100ms","data":{{"e":"depthUpdate","E":{},"T":{},"s":"BTCUSDT","U":{},"u":{},"pu":{},"b":[{}],"a":[{}]}}}})",
          t + 3, t, id, id + 5, id - 1, bids, asks));
    }
  }
  return frames;
}

double text_number(std::string_view s) { return qv::read_f64(s).value_or(0.0); }

// One parser of the frames, as a venue hook would have it.
class SimdParser {
 public:
  // Events of one message; trades go into `trades`.
  bool parse(std::string_view payload, TradeBuffers& trades, std::vector<StreamEvent>& out) {
    if (padded_.capacity() < payload.size() + simdjson::SIMDJSON_PADDING) {
      padded_.reserve(payload.size() + simdjson::SIMDJSON_PADDING);
    }
    padded_.assign(payload);
    simdjson::ondemand::document doc;
    if (parser_.iterate(padded_.data(), padded_.size(), padded_.capacity()).get(doc)) return false;
    simdjson::ondemand::object data;
    if (doc["data"].get_object().get(data)) return false;
    std::string_view kind;
    if (data["e"].get_string().get(kind)) return false;
    if (kind == "aggTrade") {
      Trade t;
      std::uint64_t a = 0, time = 0;
      std::string_view p, q;
      bool m = false;
      for (auto field : data) {
        std::string_view key = field.unescaped_key().value_unsafe();
        if (key == "a") a = field.value().get_uint64().value_unsafe();
        else if (key == "p") p = field.value().get_string().value_unsafe();
        else if (key == "q") q = field.value().get_string().value_unsafe();
        else if (key == "T") time = field.value().get_uint64().value_unsafe();
        else if (key == "m") m = field.value().get_bool().value_unsafe();
      }
      t.agg_trade_id = a;
      t.time = time;
      t.price = Price::from_f64(text_number(p));
      t.qty = Qty::from_f64(text_number(q));
      t.is_sell = m;
      trades.push(btc_info().ticker, t);
      return true;
    }
    auto book = std::make_shared<DepthBook>();
    std::uint64_t source_ms = 0;
    for (auto field : data) {
      std::string_view key = field.unescaped_key().value_unsafe();
      if (key == "T") {
        source_ms = field.value().get_uint64().value_unsafe();
      } else if (key == "b" || key == "a") {
        auto& side = key == "b" ? book->bids : book->asks;
        for (auto level : field.value().get_array()) {
          auto arr = level.get_array();
          auto it = arr.begin();
          std::string_view p = (*it).get_string().value_unsafe();
          ++it;
          std::string_view q = (*it).get_string().value_unsafe();
          side.insert_or_assign(Price::from_f64(text_number(p)), Qty::from_f64(text_number(q)));
        }
      }
    }
    out.emplace_back(DepthReceived{depth_stream(), std::move(book), source_ms});
    return true;
  }

 private:
  simdjson::ondemand::parser parser_;
  std::string padded_;
};

bool parse_dom(std::string_view payload, TradeBuffers& trades, std::vector<StreamEvent>& out) {
  auto doc = nlohmann::json::parse(payload, nullptr, false);
  if (doc.is_discarded()) return false;
  const auto& data = doc["data"];
  if (data["e"] == "aggTrade") {
    Trade t;
    t.agg_trade_id = data["a"].get<std::uint64_t>();
    t.time = data["T"].get<std::uint64_t>();
    t.price = Price::from_f64(text_number(data["p"].get_ref<const std::string&>()));
    t.qty = Qty::from_f64(text_number(data["q"].get_ref<const std::string&>()));
    t.is_sell = data["m"].get<bool>();
    trades.push(btc_info().ticker, t);
    return true;
  }
  auto book = std::make_shared<DepthBook>();
  for (const auto& l : data["b"]) {
    book->bids.insert_or_assign(Price::from_f64(text_number(l[0].get_ref<const std::string&>())),
                                Qty::from_f64(text_number(l[1].get_ref<const std::string&>())));
  }
  for (const auto& l : data["a"]) {
    book->asks.insert_or_assign(Price::from_f64(text_number(l[0].get_ref<const std::string&>())),
                                Qty::from_f64(text_number(l[1].get_ref<const std::string&>())));
  }
  out.emplace_back(DepthReceived{depth_stream(), std::move(book), data["T"].get<std::uint64_t>()});
  return true;
}

template <class Parse>
void run_ingest(benchmark::State& state, Parse parse) {
  static const auto frames = make_frames(100'000);
  TradeBuffers trades;
  TickerInfoMap infos;
  infos.insert(btc_info(), size_conversion(btc_info()));
  std::size_t n = 0, events_out = 0;
  std::uint64_t allocs_before = g_allocations.load();
  std::vector<StreamEvent> parsed;
  EventBatch batch;
  for (auto _ : state) {
    for (const auto& f : frames) {
      parsed.clear();
      parse(f, trades, parsed);
      batch.push_coalesced(std::move(parsed));
      parsed = {};
      if (++n % 64 == 0) {
        auto flushed = flush_trade_buffers(trades, infos);
        events_out += flushed.size() + batch.events.size();
        benchmark::DoNotOptimize(flushed);
        batch.events.clear();
      }
    }
  }
  double msgs = static_cast<double>(n);
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
  state.counters["msgs/s"] = benchmark::Counter(msgs, benchmark::Counter::kIsRate);
  state.counters["allocs/msg"] = static_cast<double>(g_allocations.load() - allocs_before) / msgs;
  state.counters["events/msg"] = static_cast<double>(events_out) / msgs;
}

void BM_ingest_ours(benchmark::State& state) {
  SimdParser parser;
  run_ingest(state, [&](std::string_view f, TradeBuffers& t, std::vector<StreamEvent>& out) {
    return parser.parse(f, t, out);
  });
}
void BM_ingest_dom(benchmark::State& state) { run_ingest(state, parse_dom); }
BENCHMARK(BM_ingest_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ingest_dom)->Unit(benchmark::kMillisecond);

// --- Loopback: a minimal websocket server of plain Asio. ---

std::string accept_key(std::string_view key) {
  std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return qv::net::base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string server_frame(std::string_view payload) {
  std::string f;
  f += static_cast<char>(0x81);
  if (payload.size() < 126) {
    f += static_cast<char>(payload.size());
  } else {
    f += static_cast<char>(126);
    f += static_cast<char>(payload.size() >> 8);
    f += static_cast<char>(payload.size() & 0xFF);
  }
  f += payload;
  return f;
}

// Accepts one connection, completes the upgrade, writes `bytes`, and holds the
// connection until `done` is ready.
void serve_once(boost::asio::ip::tcp::acceptor& acceptor, const std::string& bytes, std::shared_future<void> done) {
  namespace asio = boost::asio;
  asio::ip::tcp::socket socket(acceptor.get_executor());
  acceptor.accept(socket);
  asio::streambuf head;
  asio::read_until(socket, head, "\r\n\r\n");
  std::string request(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
  auto at = request.find("Sec-WebSocket-Key: ");
  std::string key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
  std::string response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: upgrade\r\n"
                         "Sec-WebSocket-Accept: " + accept_key(key) + "\r\n\r\n";
  asio::write(socket, asio::buffer(response));
  asio::write(socket, asio::buffer(bytes));
  done.wait();
}

class LoopbackHooks : public TradeFlushingHooks {
 public:
  explicit LoopbackHooks(std::uint16_t port) : port_(port) { ticker_infos_.insert(btc_info(), {}); }
  qv::net::Task<std::expected<net::WsConnection, std::string>> connect() override {
    auto ws = co_await net::connect_websocket(qv::system_clock(), "127.0.0.1",
                                              fmt::format("ws://127.0.0.1:{}/", port_), {}, std::nullopt);
    if (!ws) co_return std::unexpected(to_string(ws.error()));
    co_return std::move(*ws);
  }
  std::expected<std::vector<StreamEvent>, std::string> parse(std::string_view payload) override {
    std::vector<StreamEvent> out;
    parser_.parse(payload, trade_buffers_, out);
    parsed.fetch_add(1, std::memory_order_relaxed);
    return out;
  }
  std::atomic<std::size_t> parsed{0};

 private:
  std::uint16_t port_;
  SimdParser parser_;
};

void BM_loopback_stream_task(benchmark::State& state) {
  namespace asio = boost::asio;
  const std::size_t n = 50'000;
  // Exchange time stamps of now, so that the depth stays fresh for the watchdog.
  const auto frames = make_frames(n, static_cast<std::uint64_t>(qv::system_clock().unix_millis()));
  std::string bytes;
  for (const auto& f : frames) bytes += server_frame(f);
  std::size_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    asio::io_context server_io;
    asio::ip::tcp::acceptor acceptor(server_io, {asio::ip::address_v4::loopback(), 0});
    auto port = acceptor.local_endpoint().port();
    std::promise<void> finished;
    std::shared_future<void> finished_future = finished.get_future().share();
    std::thread server([&] { serve_once(acceptor, bytes, finished_future); });
    asio::io_context client_io;
    LoopbackHooks hooks(port);
    auto [tx, rx] = qv::make_channel<StreamEvent>(kStreamEventBuffer);
    auto list = std::make_shared<const std::vector<StreamKind>>(
        std::vector<StreamKind>{depth_stream(), StreamKind{StreamKind::Trades{btc_info()}}});
    asio::co_spawn(client_io, run_stream_loop(qv::system_clock(), hooks, venue_stream_settings(Venue::Binance, list),
                                              std::move(tx)),
                   asio::detached);
    std::thread client([&] { client_io.run(); });
    state.ResumeTiming();
    std::size_t trades = 0;
    while (hooks.parsed.load() < n) {
      auto e = rx.recv_blocking(std::chrono::seconds(30));
      if (!e) break;
      if (auto* t = std::get_if<TradesReceived>(&*e)) trades += t->trades.size();
    }
    state.PauseTiming();
    { auto drop = std::move(rx); }
    finished.set_value();
    server.join();
    client_io.stop();
    client.join();
    total += hooks.parsed.load();
    benchmark::DoNotOptimize(trades);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
  state.counters["msgs/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_loopback_stream_task)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qv::bench::TimesReporter reporter;
  if (!qv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.print_ratio("ingest", "BM_ingest_ours", "BM_ingest_dom", "dom/qv (target >= 3x)");
  return 0;
}
