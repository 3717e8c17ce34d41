#include "market/exchange.hpp"

#include "base/panic.hpp"
#include "base/text.hpp"

#include <vector>

namespace qv::market {

namespace detail {
const ExchangeRow& exchange_row(Exchange e) {
  auto i = static_cast<std::size_t>(e);
  if (i >= kExchangeCount) panicf("Invalid exchange: {}", i);
  return kExchangeRows[i];
}
}  // namespace detail

namespace {

constexpr std::array<std::string_view, 7> kVenueDisplay{"Bybit", "Binance", "Hyperliquid", "Lighter",
                                                        "OKX",   "MEXC",    "Bitget CFD"};
constexpr std::array<std::string_view, 3> kKindDisplay{"Spot", "Linear", "Inverse"};
constexpr std::array<std::string_view, 3> kKindDebug{"Spot", "LinearPerps", "InversePerps"};

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Words separated by runs of Unicode white space.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  std::size_t start = std::string_view::npos;
  while (i < text.size()) {
    auto c = decode_utf8(text.substr(i));
    std::size_t len = c ? c->length : 1;
    bool space = c && is_white_space(c->code_point);
    if (space) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::optional<Exchange> combine(Venue v, MarketKind k) {
  for (std::size_t i = 0; i < kExchangeCount; ++i) {
    const auto& row = detail::kExchangeRows[i];
    if (row.venue == v && row.kind == k) return static_cast<Exchange>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view display_name(Venue v) {
  auto i = static_cast<std::size_t>(v);
  if (i >= kVenueDisplay.size()) panicf("Invalid venue: {}", i);
  return kVenueDisplay[i];
}

std::string_view display_name(MarketKind k) {
  auto i = static_cast<std::size_t>(k);
  if (i >= kKindDisplay.size()) panicf("Invalid market kind: {}", i);
  return kKindDisplay[i];
}

std::string_view debug_name(MarketKind k) {
  auto i = static_cast<std::size_t>(k);
  if (i >= kKindDebug.size()) panicf("Invalid market kind: {}", i);
  return kKindDebug[i];
}

std::string_view debug_name(Venue v) { return json::EnumCodec<Venue>::text(v); }
std::string_view debug_name(Exchange e) { return detail::exchange_row(e).name; }

std::string exchange_display_string(Exchange e) { return std::string(compact_id(e)); }

std::expected<Venue, std::string> venue_from_str(std::string_view text) {
  struct Accepted {
    std::string_view text;
    Venue venue;
  };
  static constexpr Accepted kAccepted[] = {
      {"bybit", Venue::Bybit},
      {"binance", Venue::Binance},
      {"hyperliquid", Venue::Hyperliquid},
      {"lighter", Venue::Lighter},
      {"okx", Venue::Okex},
      {"okex", Venue::Okex},
      {"mexc", Venue::Mexc},
      {"bitgetcfd", Venue::BitgetTradFi},
      {"bitget_cfd", Venue::BitgetTradFi},
      {"bitget cfd", Venue::BitgetTradFi},
      {"bitgettradfi", Venue::BitgetTradFi},
      {"bitget-tradfi", Venue::BitgetTradFi},
  };
  for (const auto& a : kAccepted) {
    if (equals_ascii_nocase(text, a.text)) return a.venue;
  }
  return std::unexpected(fmt::format("Invalid venue: {}", text));
}

std::expected<MarketKind, std::string> market_kind_from_str(std::string_view text) {
  if (equals_ascii_nocase(text, "spot")) return MarketKind::Spot;
  if (equals_ascii_nocase(text, "linear")) return MarketKind::LinearPerps;
  if (equals_ascii_nocase(text, "inverse")) return MarketKind::InversePerps;
  return std::unexpected(fmt::format("Invalid market kind: {}", text));
}

std::expected<Exchange, std::string> exchange_from_parts(std::string_view text) {
  auto invalid = [&] { return std::unexpected(fmt::format("Invalid exchange: {}", text)); };
  auto words = split_words(text);
  if (words.size() < 2) return invalid();
  auto kind = market_kind_from_str(words.back());
  std::string venue_text;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (i) venue_text += ' ';
    venue_text.append(words[i]);
  }
  auto v = venue_from_str(venue_text);
  if (!kind || !v) return invalid();
  auto e = combine(*v, *kind);
  if (!e) return invalid();
  return *e;
}

std::expected<Exchange, std::string> exchange_from_str(std::string_view text) {
  if (auto e = exchange_from_parts(text)) return *e;
  std::string rebuilt;
  for (std::string_view suffix : {std::string_view("Linear"), std::string_view("Inverse"), std::string_view("Spot")}) {
    if (text.ends_with(suffix)) {
      rebuilt.assign(text.substr(0, text.size() - suffix.size()));
      rebuilt += ' ';
      rebuilt.append(suffix);
      break;
    }
  }
  if (auto e = exchange_from_parts(rebuilt.empty() ? text : std::string_view(rebuilt))) return *e;
  return std::unexpected(fmt::format("Unknown exchange: {}", text));
}

}  // namespace qv::market
