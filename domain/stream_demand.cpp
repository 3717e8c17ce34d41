#include "domain/stream_demand.hpp"
#include "base/json/record_table.hpp"

#include <map>

#include "market/exchange.hpp"

namespace qv::domain {
namespace {

using market::PushFrequency;
using market::StreamTicksize;

struct DepthEntry {
  StreamTicksize depth_aggr;
  PushFrequency push_freq;
};

// One depth entry per ticker, in first-seen order.
class DepthTable {
 public:
  void merge(const stream_spec::Depth& d) {
    auto [it, inserted] = entries_.try_emplace(d.ticker, DepthEntry{d.depth_aggr, d.push_freq});
    if (inserted) {
      order_.push_back(d.ticker);
      return;
    }
    DepthEntry& e = it->second;
    if (!(e.depth_aggr == d.depth_aggr)) e.depth_aggr = StreamTicksize::client();
    const auto incoming = d.push_freq.custom_timeframe();
    const auto current = e.push_freq.custom_timeframe();
    if (!incoming) {
      e.push_freq = PushFrequency::server_default();
    } else if (current && market::to_milliseconds(*incoming) < market::to_milliseconds(*current)) {
      e.push_freq = d.push_freq;
    }
  }
  void emit(StreamSpecSet& out) const {
    for (const auto& t : order_) {
      const DepthEntry& e = entries_.at(t);
      out.insert(stream_spec::Depth{t, e.depth_aggr, e.push_freq});
    }
  }

 private:
  std::unordered_map<market::Ticker, DepthEntry> entries_;
  std::vector<market::Ticker> order_;
};

const market::Ticker& ticker_of(const StreamSpec& s) {
  return std::visit([](const auto& v) -> const market::Ticker& { return v.ticker; }, s);
}

void add(StreamSpecSet& out, DepthTable& depth, const StreamSpec& s) {
  if (const auto* d = std::get_if<stream_spec::Depth>(&s)) {
    depth.merge(*d);
  } else {
    out.insert(s);
  }
}

}  // namespace

std::size_t StreamSpecHash::operator()(const StreamSpec& s) const noexcept {
  std::size_t h = std::hash<market::Ticker>{}(ticker_of(s)) * 31 + s.index();
  if (const auto* k = std::get_if<stream_spec::Kline>(&s)) h = h * 31 + static_cast<std::size_t>(k->timeframe);
  return h;
}

StreamSpecSet collect_stream_demand(std::vector<StreamSpec> specs,
                                    const std::unordered_map<market::Ticker, market::TickerInfo>& catalog) {
  StreamSpecSet out;
  DepthTable depth;
  for (const StreamSpec& s : specs) {
    const market::Ticker& t = ticker_of(s);
    if (std::holds_alternative<stream_spec::Kline>(s)) {
      if (!market::has_adapter(t.exchange())) continue;
    } else {
      if (!market::has_adapter(t.exchange()) || catalog.empty()) continue;
      auto it = catalog.find(t);
      if (it == catalog.end() || it->second.instrument_class.tradfi_kind().has_value()) continue;
    }
    add(out, depth, s);
  }
  depth.emit(out);
  return out;
}

StreamSpecSet merge_stream_demand(StreamSpecSet specs) {
  StreamSpecSet out;
  DepthTable depth;
  for (const StreamSpec& s : specs) add(out, depth, s);
  depth.emit(out);
  return out;
}

}  // namespace qv::domain

// Record tables.
QV_JSON_RECORD(::qv::domain::stream_spec::Depth);
QV_JSON_RECORD(::qv::domain::stream_spec::Kline);
QV_JSON_RECORD(::qv::domain::stream_spec::Trades);
