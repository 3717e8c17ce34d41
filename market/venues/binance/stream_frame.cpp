#include "market/venues/binance/stream_frame.hpp"

#include "base/json/text_source.hpp"

namespace qv::market::binance {
namespace {

constexpr std::string_view kFrameUnreadable = "Failed to parse ws data";

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

template <class T>
std::expected<T, std::string> read_text(std::string_view text) {
  auto r = read_stream_record<T>(text);
  if (!r) return std::unexpected(r.error().to_string());
  return std::move(*r);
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

std::expected<StreamFrame, std::string> read_stream_payload(FrameKind kind, const std::optional<Ticker>& ticker,
                                                            std::string_view data, MarketKind market) {
  switch (kind) {
    case FrameKind::AggTrade: {
      auto trade = read_text<StreamTrade>(data);
      if (!trade) return std::unexpected(std::move(trade.error()));
      if (!ticker) return std::unexpected(std::string("Missing ticker for trade data"));
      return TradeFrame{std::move(*trade), *ticker};
    }
    case FrameKind::Depth: {
      if (market == MarketKind::Spot) {
        auto depth = read_text<SpotDepth>(data);
        if (!depth) return std::unexpected(std::move(depth.error()));
        return std::move(*depth);
      }
      auto depth = read_text<PerpDepth>(data);
      if (!depth) return std::unexpected(std::move(depth.error()));
      return std::move(*depth);
    }
    case FrameKind::Kline: break;
  }
  auto wrap = read_text<StreamKlineWrap>(data);
  if (!wrap) return std::unexpected(std::move(wrap.error()));
  auto t = Ticker::create(wrap->symbol, binance_exchange(market));
  if (!t) return std::unexpected(std::string(to_string(t.error())));
  return KlineFrame{std::move(wrap->kline), *t};
}

std::expected<StreamFrame, std::string> read_combined_stream_frame(std::string_view payload, MarketKind market) {
  json::TextSource s(payload);
  json::Kind k = s.peek();
  if (k != json::Kind::Object) {
    s.fail_type(k, "a map");
    return std::unexpected(s.take_error().to_string());
  }
  std::optional<FrameKind> kind;
  std::optional<Ticker> ticker;
  std::optional<std::string_view> data;
  bool ok = s.begin_object();
  for (bool first = true; ok; first = false) {
    bool has = false;
    std::string_view key;
    if (!s.next_key(has, key, first)) {
      ok = false;
      break;
    }
    if (!has) break;
    if (key == "stream") {
      std::string_view name;
      if (!s.read_str(name)) {
        ok = false;
        break;
      }
      auto at = name.find('@');
      kind.reset();
      ticker.reset();
      if (at != std::string_view::npos) {
        auto event = name.substr(at + 1);
        if (event.starts_with("ag")) kind = FrameKind::AggTrade;
        else if (event.starts_with("de")) kind = FrameKind::Depth;
        else if (event.starts_with("kl")) kind = FrameKind::Kline;
      }
      auto symbol = ascii_upper(name.substr(0, at));
      if (auto t = Ticker::create(symbol, binance_exchange(market))) ticker = *t;
    } else if (key == "data") {
      const char* begin = s.here();
      if (!s.skip_value()) {
        ok = false;
        break;
      }
      data = std::string_view(begin, static_cast<std::size_t>(payload.data() + s.offset() - begin));
    } else if (!s.skip_value()) {
      ok = false;
      break;
    }
  }
  if (!ok || !s.finish()) return std::unexpected(s.take_error().to_string());
  if (!kind || !data) return std::unexpected(std::string(kFrameUnreadable));
  return read_stream_payload(*kind, ticker, *data, market);
}

}  // namespace qv::market::binance
