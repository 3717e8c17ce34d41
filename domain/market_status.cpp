#include "domain/market_status.hpp"

#include <array>

#include <fmt/format.h>

namespace qv::domain {
namespace {

bool of_interest(const market::Ticker& t, const std::unordered_set<market::Ticker>* tickers) {
  return tickers == nullptr || tickers->contains(t);
}

std::string_view venue_word(market::Venue v) {
  switch (v) {
    case market::Venue::Binance:
      return "币安";
    case market::Venue::Bybit:
      return "Bybit";
    case market::Venue::Hyperliquid:
      return "Hyperliquid";
    case market::Venue::Lighter:
      return "Lighter";
    case market::Venue::Okex:
      return "OKX";
    case market::Venue::Mexc:
      return "MEXC";
    case market::Venue::BitgetTradFi:
      return "Bitget CFD";
  }
  return "";
}

}  // namespace

std::string_view stream_word(std::uint8_t code) {
  static constexpr std::array<std::string_view, 5> kWords{"K线", "成交", "盘口", "标记价", "爆仓"};
  return code < kWords.size() ? kWords[code] : std::string_view("");
}

std::string market_label(market::Exchange exchange) {
  const market::Venue venue = market::venue(exchange);
  std::string_view kind = "现货";
  if (venue != market::Venue::BitgetTradFi) {
    switch (market::market_kind(exchange)) {
      case market::MarketKind::LinearPerps:
        kind = "合约";
        break;
      case market::MarketKind::InversePerps:
        kind = "币本位";
        break;
      case market::MarketKind::Spot:
        kind = "现货";
        break;
    }
  }
  return fmt::format("{} {}", venue_word(venue), kind);
}

std::vector<MarketConnectionSummary> market_connection_summaries(
    const std::vector<market::Exchange>& markets, const std::vector<RunningStream>& running,
    const std::vector<StreamError>& errors, const std::unordered_set<market::Ticker>* tickers) {
  std::vector<MarketConnectionSummary> out;
  out.reserve(markets.size());
  for (market::Exchange m : markets) {
    MarketConnectionSummary s;
    s.exchange = m;
    s.label = market_label(m);
    for (const auto& r : running) {
      if (r.ticker.exchange() == m && of_interest(r.ticker, tickers)) ++s.connected;
    }
    for (const auto& e : errors) {
      if (e.ticker.exchange() != m || !of_interest(e.ticker, tickers)) continue;
      s.errors.push_back(fmt::format("{} {} · {}", e.ticker.as_str(), stream_word(e.stream_code), e.text));
    }
    std::sort(s.errors.begin(), s.errors.end());
    if (!s.errors.empty()) {
      s.state = s.connected > 0 ? 2 : 3;
      std::string lines;
      for (std::size_t i = 0; i < s.errors.size(); ++i) {
        if (i > 0) lines += '\n';
        lines += s.errors[i];
      }
      s.text = fmt::format("{} 网络异常，当前数据可能不完整：\n{}", s.label, lines);
    } else if (s.connected > 0) {
      s.state = 1;
      s.text = fmt::format("{} 连接正常（K线 / 成交 / 盘口）", s.label);
    } else {
      s.state = 0;
      s.text = fmt::format("{} 尚未连上，数据可能来自缓存", s.label);
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<RunningStream> running_streams_of_interest(const std::vector<RunningStream>& running,
                                                       const std::unordered_set<market::Ticker>& tickers) {
  std::vector<RunningStream> out;
  for (const auto& r : running) {
    if (tickers.contains(r.ticker)) out.push_back(r);
  }
  return out;
}

}  // namespace qv::domain
