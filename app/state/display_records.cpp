#include "app/state/display_records.hpp"

#include <algorithm>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"

namespace qv::app {

bool operator==(const RememberedValue& a, const RememberedValue& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return json::value_equal(a.value, b.value);
}

bool operator==(const TradeDock& a, const TradeDock& b) { return json::record_equal(a, b); }
bool operator==(const Watchlist& a, const Watchlist& b) { return json::record_equal(a, b); }
bool operator==(const AudioStream& a, const AudioStream& b) {
  return a.streams == b.streams && json::field_equal(a.volume, b.volume);
}

std::vector<std::string> default_picker_collapsed_nodes() {
  return {"crypto/spot", "tradfi/energy", "tradfi/forex", "tradfi/stocks", "tradfi/etf", "tradfi/other"};
}

namespace detail {

bool StreamsCodec::read(json::Source& s, std::vector<std::pair<market::Ticker, StreamCfg>>& out) {
  json::Kind k = s.peek();
  if (k != json::Kind::Object) return s.fail_type(k, "a map");
  if (!s.begin_object()) return false;
  std::vector<std::pair<market::Ticker, StreamCfg>> streams;
  for (bool first = true;; first = false) {
    bool has = false;
    std::string_view key;
    if (!s.next_key(has, key, first)) return false;
    if (!has) break;
    auto ticker = market::ExchangeTicker::from_text(key);
    if (!ticker) return s.fail(std::move(ticker.error()));
    StreamCfg cfg;
    if (!json::read_with<json::Auto>(s, cfg)) return false;
    auto same = std::find_if(streams.begin(), streams.end(), [&](const auto& e) { return e.first == ticker->ticker; });
    if (same != streams.end()) {
      same->second = cfg;
    } else {
      streams.emplace_back(ticker->ticker, cfg);
    }
  }
  out = std::move(streams);
  return true;
}

void StreamsCodec::write(json::Writer& w, const std::vector<std::pair<market::Ticker, StreamCfg>>& v) {
  w.begin_object();
  for (const auto& [ticker, cfg] : v) {
    w.key(fmt::format("{}:{}", market::compact_id(ticker.exchange()), ticker.as_str()));
    json::write_with<json::Auto>(w, cfg);
  }
  w.end_object();
}

bool VolumeCodec::read(json::Source& s, std::optional<float>& out) {
  json::Kind k = s.peek();
  if (k == json::Kind::Null) {
    // What the writer writes for none: no fallback, nothing to note.
    out.reset();
    return s.read_null();
  }
  if (k != json::Kind::Number) return s.fail_type(k, "f32");
  float v = 0;
  if (!s.read_f32(v)) return false;
  out = v;
  return true;
}

void VolumeCodec::write(json::Writer& w, const std::optional<float>& v) {
  json::write_with<json::OptionalOf<>>(w, v);
}

}  // namespace detail
}  // namespace qv::app

QV_JSON_RECORD(::qv::app::TradeDock);
QV_JSON_RECORD(::qv::app::TickersTableSettings);
QV_JSON_RECORD(::qv::app::Sidebar);
QV_JSON_RECORD(::qv::market::WatchlistCategory);
QV_JSON_RECORD(::qv::app::Watchlist);
QV_JSON_RECORD(::qv::app::StreamCfg);
QV_JSON_RECORD(::qv::app::AudioStream);
