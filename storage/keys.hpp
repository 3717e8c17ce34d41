// Series keys, their folder names, the store's exchange ids, the reading of
// timeframe texts, and the period stems (ISO week, UTC hour).
//
// Symbols come from outside (exchange catalogs, server lists, stream
// payloads), so folder names escape every byte outside [A-Za-z0-9._@-] and a
// leading '.' as %XX; listing reverses it. A symbol can therefore never name
// a folder outside its store root or a nested folder.
#pragma once

#include "base/numbers.hpp"
#include "market/exchange.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"
#include "storage/encoding.hpp"
#include "storage/error.hpp"
#include "storage/fs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::storage {

using market::Exchange;
using market::Timeframe;

// "binance-linear", ... by exchange value.
std::string_view exchange_id(Exchange e);
std::optional<Exchange> exchange_from_id(std::string_view id);
// The timeframe whose interval text (market::interval_text) is exactly this
// text, or InvalidSeriesKey "unknown timeframe: {}".
Result<Timeframe> parse_timeframe(std::string_view text);

// Escapes a symbol for use inside a folder name (see the header comment).
std::string escape_symbol(std::string_view symbol);
// Reverses escape_symbol; none for a malformed escape.
std::optional<std::string> unescape_symbol(std::string_view escaped);

void encode_exchange(Writer& w, Exchange e);
void encode_timeframe(Writer& w, Timeframe tf);
Exchange decode_exchange(Reader& r);
Timeframe decode_timeframe(Reader& r);

struct InstrumentKey {
  Exchange exchange = Exchange::BinanceLinear;
  std::string symbol;

  // "{exchange id}/{symbol}".
  std::string fmt() const;
  // "{exchange id}__{escaped symbol}".
  std::string dir_name() const;
  // The inverse of dir_name.
  static Result<InstrumentKey> parse_dir_name(std::string_view name);
  std::size_t encoded_size() const { return 4 + Writer::text_size(symbol); }
  void encode(Writer& w) const;
  static InstrumentKey decode(Reader& r);
  friend bool operator==(const InstrumentKey&, const InstrumentKey&) = default;
  friend auto operator<=>(const InstrumentKey&, const InstrumentKey&) = default;
};

struct SeriesKey {
  Exchange exchange = Exchange::BinanceLinear;
  std::string symbol;
  Timeframe timeframe = Timeframe::M1;

  static SeriesKey for_ticker(const market::Ticker& ticker, Timeframe tf);
  // "{exchange id}/{symbol}@{timeframe text}".
  std::string fmt() const;
  // "{exchange id}__{escaped symbol}__{timeframe text}".
  std::string dir_name() const;
  static Result<SeriesKey> parse_dir_name(std::string_view name);
  std::size_t encoded_size() const { return 4 + Writer::text_size(symbol) + 4; }
  void encode(Writer& w) const;
  static SeriesKey decode(Reader& r);
  friend bool operator==(const SeriesKey&, const SeriesKey&) = default;
};

struct FootprintSeriesKey {
  SeriesKey series;
  std::int64_t tick_step_units = 0;

  // "{series fmt}/tick={decimal step}".
  std::string fmt() const;
  // root / "{series dir_name}__s{step}".
  static fs::path dir(const fs::path& root, const FootprintSeriesKey& key);
  friend bool operator==(const FootprintSeriesKey&, const FootprintSeriesKey&) = default;
};

enum class MetricKind : std::uint8_t { Oi, Funding, LongShort, Delta };
inline constexpr std::uint32_t kMetricKindCount = 4;
// "oi", "funding", "long_short", "delta".
std::string_view metric_kind_id(MetricKind k);
std::optional<MetricKind> metric_kind_from_id(std::string_view id);

struct MetricSeriesKey {
  Exchange exchange = Exchange::BinanceLinear;
  std::string symbol;
  MetricKind kind = MetricKind::Oi;
  std::string period;  // a timeframe text, or "funding" for legacy funding events

  // "{exchange id}/{symbol}/{kind id}@{period}".
  std::string fmt() const;
  // "{exchange id}__{escaped symbol}__{kind id}__{escaped period}".
  std::string dir_name() const;
  // The candle timeframe of the period.
  Result<Timeframe> timeframe() const;
  std::size_t encoded_size() const { return 4 + Writer::text_size(symbol) + 4 + Writer::text_size(period); }
  void encode(Writer& w) const;
  static MetricSeriesKey decode(Reader& r);
  friend bool operator==(const MetricSeriesKey&, const MetricSeriesKey&) = default;
};

// Decimal text of price units (11 decimals, trailing zeros and a bare point dropped).
std::string format_price_units(std::int64_t units);

// The ISO week stem of a time ("2024-W05"), or "ms-{}" beyond the calendar.
std::string week_stem(std::uint64_t t_ms);
// The UTC hour stem ("2024-05-01-13"), or "ms-{}" beyond the calendar.
std::string tick_hour_stem(std::uint64_t t_ms);
// The UTC day text ("2024-05-01"), or "ms-{}" beyond the calendar.
std::string day_stem(std::uint64_t t_ms);
// The first 10 bytes of a stem (the whole stem when shorter).
std::string_view stem_day_prefix(std::string_view stem);
// Start of the UTC day "YYYY-MM-DD" in ms; none when it is not such a date.
std::optional<std::uint64_t> parse_day(std::string_view day);
// Start of the UTC hour "YYYY-MM-DD-HH" in ms; none when it is not such a stem.
std::optional<std::uint64_t> parse_hour_stem(std::string_view stem);
// Start of the ISO week "YYYY-Www" in ms; none when it is not such a stem.
std::optional<std::uint64_t> parse_week_stem(std::string_view stem);

inline constexpr std::uint64_t kHourMs = 3'600'000;
inline constexpr std::uint64_t kDayMs = 86'400'000;
inline constexpr std::uint64_t kWeekMs = 7 * kDayMs;

}  // namespace qv::storage
