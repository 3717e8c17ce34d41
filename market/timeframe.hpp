// Bar intervals, push frequencies of depth streams and who groups their
// price levels.
//
// Timeframe byte values follow the declaration order below (S5, S15, S30 and
// H8 come after D1); every stored byte and value-indexed table uses them.
#pragma once

#include "base/json/enum.hpp"
#include "market/exchange.hpp"
#include "market/variant_member.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qv::market {

enum class Timeframe : std::uint8_t {
  MS100,
  MS200,
  MS300,
  MS500,
  MS1000,
  M1,
  M3,
  M5,
  M15,
  M30,
  H1,
  H2,
  H4,
  H12,
  D1,
  S5,
  S15,
  S30,
  H8,
};

inline constexpr std::size_t kTimeframeCount = 19;

namespace detail {
inline constexpr std::array<std::string_view, kTimeframeCount> kTimeframeNames{
    "MS100", "MS200", "MS300", "MS500", "MS1000", "M1", "M3",  "M5",  "M15", "M30",
    "H1",    "H2",    "H4",    "H12",   "D1",     "S5", "S15", "S30", "H8"};
inline constexpr std::array<std::uint64_t, kTimeframeCount> kTimeframeMs{
    100,     200,     300,      500,      1000,     60000, 180000, 300000, 900000, 1800000,
    3600000, 7200000, 14400000, 43200000, 86400000, 5000,  15000,  30000,  28800000};
inline constexpr std::array<std::string_view, kTimeframeCount> kIntervalTexts{
    "100ms", "200ms", "300ms", "500ms", "1s", "1m", "3m",  "5m",  "15m", "30m",
    "1h",    "2h",    "4h",    "12h",   "1d", "5s", "15s", "30s", "8h"};
[[noreturn]] void invalid_timeframe(Timeframe tf);
}  // namespace detail

// The bar length in ms. A byte outside the 19 values panics with
// "Invalid timeframe: {}".
inline std::uint64_t to_milliseconds(Timeframe tf) {
  auto i = static_cast<std::size_t>(tf);
  if (i >= kTimeframeCount) detail::invalid_timeframe(tf);
  return detail::kTimeframeMs[i];
}

// The open time of the bar holding t (bars aligned to the Unix epoch, UTC).
inline std::uint64_t floor_time(Timeframe tf, std::uint64_t t) {
  std::uint64_t len = to_milliseconds(tf);
  return t - t % len;
}

// The name ("M15"): display, debug and JSON form.
std::string_view to_string(Timeframe tf);

// The interval text ("100ms", ..., "1s", "1m", ..., "1d", "5s", "15s", "30s",
// "8h"): how the venues write intervals, and the timeframe part of the
// store's series keys. A byte outside the 19 values panics with
// "Invalid timeframe: {}".
std::string_view interval_text(Timeframe tf);
// The timeframe whose interval text is exactly `text` (letter case counts:
// "1M" is none).
std::optional<Timeframe> timeframe_from_interval_text(std::string_view text);

// Minute-count interval texts ("1", "480", "1440"); with allow_day a text
// starting with 'D' gives D1.
std::optional<Timeframe> timeframe_from_interval_minutes(std::string_view text, bool allow_day);

// Whether the exchange offers bars of this length.
bool supports_timeframe(Exchange e, Timeframe tf);

// A count of minimum ticks spanned by one grouped price level.
struct TickMultiplier {
  std::uint16_t value = 1;
  friend constexpr bool operator==(const TickMultiplier&, const TickMultiplier&) = default;
};

// Who groups the price levels of a depth stream: the source (ServerSide,
// with its multiplier) or the program (Client).
struct StreamTicksize {
  struct Client {
    friend constexpr bool operator==(const Client&, const Client&) = default;
  };
  std::variant<TickMultiplier, Client> value{Client{}};

  static StreamTicksize server_side(TickMultiplier m) { return StreamTicksize{m}; }
  static StreamTicksize client() { return StreamTicksize{Client{}}; }
  // The multiplier of ServerSide, none for Client.
  std::optional<TickMultiplier> server_multiplier() const {
    if (auto* m = std::get_if<TickMultiplier>(&value)) return *m;
    return std::nullopt;
  }
  friend bool operator==(const StreamTicksize&, const StreamTicksize&) = default;
};

// How often depth is pushed: the source's default, or a custom interval.
// Stored as one byte: the timeframe's value, or 19 for the default.
struct PushFrequency {
  struct ServerDefault {
    friend constexpr bool operator==(const ServerDefault&, const ServerDefault&) = default;
  };
  std::variant<ServerDefault, Timeframe> value{ServerDefault{}};

  static PushFrequency server_default() { return PushFrequency{ServerDefault{}}; }
  static PushFrequency custom(Timeframe tf) { return PushFrequency{tf}; }
  std::optional<Timeframe> custom_timeframe() const {
    if (auto* tf = std::get_if<Timeframe>(&value)) return *tf;
    return std::nullopt;
  }
  std::uint8_t to_byte() const;
  // None for a byte above 19.
  static std::optional<PushFrequency> from_byte(std::uint8_t b);
  friend bool operator==(const PushFrequency&, const PushFrequency&) = default;
};

// Debug forms: "TickMultiplier(5)", "ServerSide(TickMultiplier(5))", "Client",
// "Custom(MS100)", "ServerDefault".
std::string debug_string(TickMultiplier m);
std::string debug_string(const StreamTicksize& t);
std::string debug_string(const PushFrequency& f);

}  // namespace qv::market

template <>
struct qv::json::Enum<qv::market::Timeframe> {
  static constexpr std::string_view name = "Timeframe";
  static constexpr auto names = qv::market::detail::kTimeframeNames;
};

template <>
struct qv::json::Codec<qv::market::TickMultiplier> {
  template <class Src>
  static bool read(Src& s, qv::market::TickMultiplier& out) {
    return read_with<Auto>(s, out.value);
  }
  template <class W>
  static void write(W& w, qv::market::TickMultiplier m) {
    w.u64(m.value);
  }
};

template <>
struct qv::json::Variant<std::variant<qv::market::TickMultiplier, qv::market::StreamTicksize::Client>> {
  static constexpr std::string_view name = "StreamTicksize";
  static constexpr auto alternatives = std::make_tuple(newtype("ServerSide"), unit("Client"));
};

template <>
struct qv::json::Variant<std::variant<qv::market::PushFrequency::ServerDefault, qv::market::Timeframe>> {
  static constexpr std::string_view name = "PushFrequency";
  static constexpr auto alternatives = std::make_tuple(unit("ServerDefault"), newtype("Custom"));
};

// {"ServerSide": 5} or "Client".
template <>
struct qv::json::Codec<qv::market::StreamTicksize> : VariantMember {};

// {"Custom": "MS100"} or "ServerDefault".
template <>
struct qv::json::Codec<qv::market::PushFrequency> : VariantMember {};

template <>
struct fmt::formatter<qv::market::Timeframe> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(qv::market::Timeframe tf, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::market::to_string(tf), ctx);
  }
};
