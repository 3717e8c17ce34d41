#include "market/venues/binance/stream_frame.hpp"

#include "base/json/text_source.hpp"
#include "base/text.hpp"
#include "market/payload/parse_failure.hpp"

namespace qv::market::binance {
namespace {

constexpr std::string_view kFrameUnreadable = "Failed to parse ws data";

template <class T>
std::expected<T, AdapterError> read_data(std::string_view text) {
  auto r = read_stream_record<T>(text);
  if (!r) return std::unexpected(parse_failure_from_json_error(r.error()));
  return std::move(*r);
}

BinanceStreamType stream_type(std::string_view event) {
  if (event.size() >= 2) {
    std::string_view head = event.substr(0, 2);
    if (head == "ag") return BinanceStreamType::AggTrade;
    if (head == "de") return BinanceStreamType::Depth;
    if (head == "kl") return BinanceStreamType::Kline;
  }
  return BinanceStreamType::Unknown;
}

BinanceStreamMessage json_failure(json::TextSource& s) {
  return std::unexpected(parse_failure_from_json_error(s.take_error()));
}

}  // namespace

Exchange binance_exchange(MarketKind market) {
  switch (market) {
    case MarketKind::Spot: return Exchange::BinanceSpot;
    case MarketKind::LinearPerps: return Exchange::BinanceLinear;
    case MarketKind::InversePerps: break;
  }
  return Exchange::BinanceInverse;
}

BinanceStreamMessage decode_binance_stream_data(BinanceStreamType type, const std::optional<Ticker>& ticker,
                                                std::string_view data, MarketKind market) {
  switch (type) {
    case BinanceStreamType::AggTrade: {
      auto trade = read_data<StreamTrade>(data);
      if (!trade) return std::unexpected(std::move(trade.error()));
      if (!ticker) return std::unexpected(AdapterError::parsing("Missing ticker for trade data"));
      return TradeFrame{std::move(*trade), *ticker};
    }
    case BinanceStreamType::Depth: {
      if (market == MarketKind::Spot) return read_data<SpotDepth>(data);
      return read_data<PerpDepth>(data);
    }
    case BinanceStreamType::Kline: {
      auto wrap = read_data<StreamKlineWrap>(data);
      if (!wrap) return std::unexpected(std::move(wrap.error()));
      auto t = Ticker::create(wrap->symbol, binance_exchange(market));
      if (!t) return std::unexpected(AdapterError::parsing(std::string(to_string(t.error()))));
      return KlineFrame{std::move(wrap->kline), *t};
    }
    case BinanceStreamType::Unknown: break;
  }
  return std::unexpected(AdapterError::parsing(std::string(kFrameUnreadable)));
}

BinanceStreamMessage decode_binance_stream_message(std::string_view payload, MarketKind market) {
  json::TextSource s(payload);
  json::Kind k = s.peek();
  if (k != json::Kind::Object) {
    s.fail_type(k, "a map");
    return json_failure(s);
  }
  BinanceStreamType type = BinanceStreamType::Unknown;
  std::optional<Ticker> ticker;
  std::optional<std::string_view> data;
  if (!s.begin_object()) return json_failure(s);
  for (bool first = true;; first = false) {
    bool has = false;
    std::string_view key;
    if (!s.next_key(has, key, first)) return json_failure(s);
    if (!has) break;
    if (key == "stream") {
      std::string_view name;
      if (!s.read_str(name)) return json_failure(s);
      auto at = name.find('@');
      type = at == std::string_view::npos ? BinanceStreamType::Unknown : stream_type(name.substr(at + 1));
      ticker.reset();
      if (auto t = Ticker::create(ascii_upper(name.substr(0, at)), binance_exchange(market))) ticker = *t;
      if (data && type != BinanceStreamType::Unknown) return decode_binance_stream_data(type, ticker, *data, market);
    } else if (key == "data") {
      const char* begin = s.here();
      if (!s.skip_value()) return json_failure(s);
      data = std::string_view(begin, static_cast<std::size_t>(payload.data() + s.offset() - begin));
      if (type != BinanceStreamType::Unknown) return decode_binance_stream_data(type, ticker, *data, market);
    } else if (!s.skip_value()) {
      return json_failure(s);
    }
  }
  if (!s.finish()) return json_failure(s);
  // The object ended without both a known kind and data.
  return std::unexpected(AdapterError::parsing(std::string(kFrameUnreadable)));
}

}  // namespace qv::market::binance
