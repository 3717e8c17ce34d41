#include "market/timeframe.hpp"

#include "base/panic.hpp"

namespace qv::market {

namespace detail {
void invalid_timeframe(Timeframe tf) { panicf("Invalid timeframe: {}", static_cast<unsigned>(tf)); }
}  // namespace detail

std::string_view to_string(Timeframe tf) {
  auto i = static_cast<std::size_t>(tf);
  if (i >= kTimeframeCount) detail::invalid_timeframe(tf);
  return detail::kTimeframeNames[i];
}

std::string_view interval_text(Timeframe tf) {
  auto i = static_cast<std::size_t>(tf);
  if (i >= kTimeframeCount) detail::invalid_timeframe(tf);
  return detail::kIntervalTexts[i];
}

std::optional<Timeframe> timeframe_from_interval_text(std::string_view text) {
  for (std::size_t i = 0; i < kTimeframeCount; ++i) {
    if (detail::kIntervalTexts[i] == text) return static_cast<Timeframe>(i);
  }
  return std::nullopt;
}

std::optional<Timeframe> timeframe_from_interval_minutes(std::string_view text, bool allow_day) {
  struct Candidate {
    std::string_view minutes;
    Timeframe tf;
  };
  static constexpr Candidate kCandidates[] = {
      {"1", Timeframe::M1},    {"3", Timeframe::M3},    {"5", Timeframe::M5},     {"15", Timeframe::M15},
      {"30", Timeframe::M30},  {"60", Timeframe::H1},   {"120", Timeframe::H2},   {"240", Timeframe::H4},
      {"480", Timeframe::H8},  {"720", Timeframe::H12}, {"1440", Timeframe::D1},
  };
  for (const auto& c : kCandidates) {
    if (c.minutes == text) return c.tf;
  }
  if (allow_day && text.starts_with('D')) return Timeframe::D1;
  return std::nullopt;
}

bool supports_timeframe(Exchange e, Timeframe tf) {
  auto v = static_cast<unsigned>(tf);
  if (v >= kTimeframeCount) detail::invalid_timeframe(tf);
  switch (venue(e)) {
    case Venue::Binance:
      return v >= 4;
    case Venue::Bybit:
      return v >= 5 && v <= 14;
    case Venue::Hyperliquid:
    case Venue::Lighter:
      return (v >= 5 && v <= 14) || v == 18;
    case Venue::Okex:
      return v >= 4 && v <= 17;
    case Venue::Mexc:
      return v == 5 || v == 7 || v == 8 || v == 9 || v == 10 || v == 12 || v == 14;
    case Venue::BitgetTradFi:
      return false;
  }
  return false;
}

std::uint8_t PushFrequency::to_byte() const {
  if (auto tf = custom_timeframe()) return static_cast<std::uint8_t>(*tf);
  return static_cast<std::uint8_t>(kTimeframeCount);
}

std::optional<PushFrequency> PushFrequency::from_byte(std::uint8_t b) {
  if (b < kTimeframeCount) return custom(static_cast<Timeframe>(b));
  if (b == kTimeframeCount) return server_default();
  return std::nullopt;
}

std::string debug_string(TickMultiplier m) { return fmt::format("TickMultiplier({})", m.value); }

std::string debug_string(const StreamTicksize& t) {
  if (auto m = t.server_multiplier()) return fmt::format("ServerSide({})", debug_string(*m));
  return "Client";
}

std::string debug_string(const PushFrequency& f) {
  if (auto tf = f.custom_timeframe()) return fmt::format("Custom({})", to_string(*tf));
  return "ServerDefault";
}

}  // namespace qv::market
