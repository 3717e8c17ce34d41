#include "market/instrument_lists.hpp"

#include <tuple>
#include <vector>

#include "base/numbers.hpp"

namespace qv::market {

bool MarketStatsEntry::operator==(const MarketStatsEntry& o) const {
  return ticker == o.ticker && nan_equal(price, o.price) && nan_equal(change, o.change) &&
         nan_equal(volume, o.volume);
}

namespace {
template <class T>
void write_list(json::Writer& w, std::span<const T> list) {
  w.begin_array();
  for (const T& e : list) json::write_with<json::Auto>(w, e);
  w.end_array();
}
template <class T>
std::uint64_t list_len(std::uint64_t total, std::span<const T> list) {
  json::CountingWriter w(json::CountSink{total});
  write_list(w, list);
  return w.sink().count;
}
}  // namespace

void instrument_list_to_json(json::Writer& w, std::span<const InstrumentListEntry> list) { write_list(w, list); }
std::uint64_t instrument_list_json_len(std::uint64_t total, std::span<const InstrumentListEntry> list) {
  return list_len(total, list);
}
void market_stats_list_to_json(json::Writer& w, std::span<const MarketStatsEntry> list) { write_list(w, list); }
std::uint64_t market_stats_list_json_len(std::uint64_t total, std::span<const MarketStatsEntry> list) {
  return list_len(total, list);
}

}  // namespace qv::market

namespace qv::json {

bool Codec<market::InstrumentListEntry>::read(Source& s, market::InstrumentListEntry& out) {
  std::pair<market::TickerInfo, std::string> p;
  if (!read_with<Auto>(s, p)) return false;
  out = {std::move(p.first), std::move(p.second)};
  return true;
}
void Codec<market::InstrumentListEntry>::write(Writer& w, const market::InstrumentListEntry& v) {
  write_with<Auto>(w, std::tie(v.info, v.category));
}

bool Codec<market::MarketStatsEntry>::read(Source& s, market::MarketStatsEntry& out) {
  std::tuple<market::Ticker, double, float, double> t;
  if (!read_with<Auto>(s, t)) return false;
  out = {std::get<0>(t), std::get<1>(t), std::get<2>(t), std::get<3>(t)};
  return true;
}
void Codec<market::MarketStatsEntry>::write(Writer& w, const market::MarketStatsEntry& v) {
  write_with<Auto>(w, std::tie(v.ticker, v.price, v.change, v.volume));
}

}  // namespace qv::json
