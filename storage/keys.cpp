#include "storage/keys.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace qv::storage {
namespace {

constexpr std::array<std::string_view, market::kExchangeCount> kExchangeIds{
    "binance-linear",     "binance-inverse",  "binance-spot",   "bybit-linear", "bybit-inverse",
    "bybit-spot",         "hyperliquid-linear", "hyperliquid-spot", "lighter-linear", "lighter-spot",
    "okex-linear",        "okex-inverse",     "okex-spot",      "mexc-linear",  "mexc-inverse",
    "mexc-spot",          "bitget-tradfi"};

bool plain_symbol_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '@' || c == '-';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Civil dates (proleptic Gregorian) from days since 1970-01-01.
struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil civil_from_days(std::int64_t z) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<std::uint64_t>(z - era * 146097);
  std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::uint64_t mp = (5 * doy + 2) / 153;
  auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {y + (m <= 2), m, d};
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = static_cast<std::uint64_t>(y - era * 400);
  std::uint64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  std::uint64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Times whose year stays within the calendar facility's range.
constexpr std::int64_t kMaxYear = 32767;

std::optional<std::int64_t> day_number(std::uint64_t t_ms) {
  std::int64_t days = static_cast<std::int64_t>(t_ms / 1000 / 86400);
  if (t_ms / 1000 / 86400 > static_cast<std::uint64_t>(days_from_civil(kMaxYear, 12, 31))) return std::nullopt;
  return days;
}

bool parse_digits(std::string_view s, unsigned& out) {
  if (s.empty()) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

}  // namespace

std::string_view exchange_id(Exchange e) { return kExchangeIds.at(static_cast<std::size_t>(e)); }

std::optional<Exchange> exchange_from_id(std::string_view id) {
  for (std::size_t i = 0; i < kExchangeIds.size(); ++i)
    if (kExchangeIds[i] == id) return static_cast<Exchange>(i);
  return std::nullopt;
}

Result<Timeframe> parse_timeframe(std::string_view text) {
  if (auto tf = market::timeframe_from_interval_text(text)) return *tf;
  return fail(StorageError::invalid_key(fmt::format("unknown timeframe: {}", text)));
}

std::string escape_symbol(std::string_view symbol) {
  std::string out;
  out.reserve(symbol.size());
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    auto c = static_cast<unsigned char>(symbol[i]);
    if (plain_symbol_byte(c) && !(i == 0 && c == '.')) {
      out.push_back(static_cast<char>(c));
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::optional<std::string> unescape_symbol(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '%') {
      out.push_back(escaped[i]);
      continue;
    }
    if (i + 2 >= escaped.size()) return std::nullopt;
    int hi = hex_value(escaped[i + 1]);
    int lo = hex_value(escaped[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

void encode_exchange(Writer& w, Exchange e) { w.u32(static_cast<std::uint32_t>(e)); }
void encode_timeframe(Writer& w, Timeframe tf) { w.u32(static_cast<std::uint32_t>(tf)); }
Exchange decode_exchange(Reader& r) {
  return static_cast<Exchange>(r.variant(static_cast<std::uint32_t>(market::kExchangeCount)));
}
Timeframe decode_timeframe(Reader& r) {
  return static_cast<Timeframe>(r.variant(static_cast<std::uint32_t>(market::kTimeframeCount)));
}

std::string InstrumentKey::fmt() const { return fmt::format("{}/{}", exchange_id(exchange), symbol); }

std::string InstrumentKey::dir_name() const {
  return fmt::format("{}__{}", exchange_id(exchange), escape_symbol(symbol));
}

Result<InstrumentKey> InstrumentKey::parse_dir_name(std::string_view name) {
  auto sep = name.find("__");
  if (sep == std::string_view::npos || sep + 2 == name.size())
    return fail(StorageError::invalid_key(std::string(name)));
  auto ex = exchange_from_id(name.substr(0, sep));
  if (!ex) return fail(StorageError::invalid_key(fmt::format("unknown exchange: {}", name.substr(0, sep))));
  auto sym = unescape_symbol(name.substr(sep + 2));
  if (!sym) return fail(StorageError::invalid_key(std::string(name)));
  return InstrumentKey{*ex, std::move(*sym)};
}

void InstrumentKey::encode(Writer& w) const {
  encode_exchange(w, exchange);
  w.text(symbol);
}

InstrumentKey InstrumentKey::decode(Reader& r) {
  InstrumentKey k;
  k.exchange = decode_exchange(r);
  k.symbol = r.text();
  return k;
}

SeriesKey SeriesKey::for_ticker(const market::Ticker& ticker, Timeframe tf) {
  return SeriesKey{ticker.exchange(), std::string(ticker.as_str()), tf};
}

std::string SeriesKey::fmt() const {
  return fmt::format("{}/{}@{}", exchange_id(exchange), symbol, market::interval_text(timeframe));
}

std::string SeriesKey::dir_name() const {
  return fmt::format("{}__{}__{}", exchange_id(exchange), escape_symbol(symbol), market::interval_text(timeframe));
}

Result<SeriesKey> SeriesKey::parse_dir_name(std::string_view name) {
  auto a = name.find("__");
  auto b = a == std::string_view::npos ? a : name.find("__", a + 2);
  if (b == std::string_view::npos || b == a + 2 || b + 2 == name.size())
    return fail(StorageError::invalid_key(std::string(name)));
  auto ex_text = name.substr(0, a);
  auto ex = exchange_from_id(ex_text);
  if (!ex) return fail(StorageError::invalid_key(fmt::format("unknown exchange: {}", ex_text)));
  auto tf = parse_timeframe(name.substr(b + 2));
  if (!tf) return fail(tf.error());
  auto sym = unescape_symbol(name.substr(a + 2, b - a - 2));
  if (!sym) return fail(StorageError::invalid_key(std::string(name)));
  return SeriesKey{*ex, std::move(*sym), *tf};
}

void SeriesKey::encode(Writer& w) const {
  encode_exchange(w, exchange);
  w.text(symbol);
  encode_timeframe(w, timeframe);
}

SeriesKey SeriesKey::decode(Reader& r) {
  SeriesKey k;
  k.exchange = decode_exchange(r);
  k.symbol = r.text();
  k.timeframe = decode_timeframe(r);
  return k;
}

namespace {
constexpr std::array<std::string_view, kMetricKindCount> kMetricKindIds{"oi", "funding", "long_short", "delta"};
}  // namespace

std::string_view metric_kind_id(MetricKind k) { return kMetricKindIds.at(static_cast<std::size_t>(k)); }

std::optional<MetricKind> metric_kind_from_id(std::string_view id) {
  for (std::size_t i = 0; i < kMetricKindIds.size(); ++i)
    if (kMetricKindIds[i] == id) return static_cast<MetricKind>(i);
  return std::nullopt;
}

std::string MetricSeriesKey::fmt() const {
  return fmt::format("{}/{}/{}@{}", exchange_id(exchange), symbol, metric_kind_id(kind), period);
}

std::string MetricSeriesKey::dir_name() const {
  return fmt::format("{}__{}__{}__{}", exchange_id(exchange), escape_symbol(symbol), metric_kind_id(kind),
                     escape_symbol(period));
}

Result<Timeframe> MetricSeriesKey::timeframe() const {
  if (kind == MetricKind::Funding && period == "funding")
    return fail(StorageError::invalid_key("legacy funding event series has no candle timeframe"));
  return parse_timeframe(period);
}

void MetricSeriesKey::encode(Writer& w) const {
  encode_exchange(w, exchange);
  w.text(symbol);
  w.u32(static_cast<std::uint32_t>(kind));
  w.text(period);
}

MetricSeriesKey MetricSeriesKey::decode(Reader& r) {
  MetricSeriesKey k;
  k.exchange = decode_exchange(r);
  k.symbol = r.text();
  k.kind = static_cast<MetricKind>(r.variant(kMetricKindCount));
  k.period = r.text();
  return k;
}

std::string format_price_units(std::int64_t units) {
  constexpr std::uint64_t kScale = 100'000'000'000ULL;
  bool neg = units < 0;
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string out = fmt::format("{}{}", neg ? "-" : "", mag / kScale);
  std::uint64_t frac = mag % kScale;
  if (frac != 0) {
    std::string digits = fmt::format("{:011}", frac);
    while (digits.back() == '0') digits.pop_back();
    out += "." + digits;
  }
  return out;
}

std::string FootprintSeriesKey::fmt() const {
  return fmt::format("{}/tick={}", series.fmt(), format_price_units(tick_step_units));
}

fs::path FootprintSeriesKey::dir(const fs::path& root, const FootprintSeriesKey& key) {
  return root / fmt::format("{}__s{}", key.series.dir_name(), key.tick_step_units);
}

std::string week_stem(std::uint64_t t_ms) {
  auto days = day_number(t_ms);
  if (!days) return fmt::format("ms-{}", t_ms);
  // ISO weekday, Monday = 1; 1970-01-01 was a Thursday.
  std::int64_t wd = (*days + 3) % 7 + 1;
  std::int64_t thursday = *days + (4 - wd);
  Civil th = civil_from_days(thursday);
  std::int64_t jan1 = days_from_civil(th.year, 1, 1);
  std::int64_t week = (thursday - jan1) / 7 + 1;
  return fmt::format("{}-W{:02}", th.year, week);
}

std::string tick_hour_stem(std::uint64_t t_ms) {
  auto days = day_number(t_ms);
  if (!days) return fmt::format("ms-{}", t_ms);
  Civil c = civil_from_days(*days);
  return fmt::format("{:04}-{:02}-{:02}-{:02}", c.year, c.month, c.day, (t_ms / kHourMs) % 24);
}

std::string day_stem(std::uint64_t t_ms) {
  auto days = day_number(t_ms);
  if (!days) return fmt::format("ms-{}", t_ms);
  Civil c = civil_from_days(*days);
  return fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day);
}

std::string_view stem_day_prefix(std::string_view stem) { return stem.substr(0, std::min<std::size_t>(10, stem.size())); }

std::optional<std::uint64_t> parse_day(std::string_view day) {
  unsigned y = 0, m = 0, d = 0;
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
  if (!parse_digits(day.substr(0, 4), y) || !parse_digits(day.substr(5, 2), m) ||
      !parse_digits(day.substr(8, 2), d))
    return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1970) return std::nullopt;
  std::int64_t days = days_from_civil(y, m, d);
  Civil back = civil_from_days(days);
  if (back.month != m || back.day != d) return std::nullopt;
  return static_cast<std::uint64_t>(days) * kDayMs;
}

std::optional<std::uint64_t> parse_hour_stem(std::string_view stem) {
  unsigned h = 0;
  if (stem.size() != 13 || stem[10] != '-' || !parse_digits(stem.substr(11, 2), h) || h > 23) return std::nullopt;
  auto day = parse_day(stem.substr(0, 10));
  if (!day) return std::nullopt;
  return *day + h * kHourMs;
}

std::optional<std::uint64_t> parse_week_stem(std::string_view stem) {
  unsigned y = 0, w = 0;
  if (stem.size() != 8 || stem.substr(4, 2) != "-W" || !parse_digits(stem.substr(0, 4), y) ||
      !parse_digits(stem.substr(6, 2), w) || w < 1 || w > 53 || y < 1970)
    return std::nullopt;
  std::int64_t jan4 = days_from_civil(y, 1, 4);
  std::int64_t wd = (jan4 + 3) % 7 + 1;
  std::int64_t monday = jan4 - (wd - 1) + static_cast<std::int64_t>(w - 1) * 7;
  if (monday < 0) return std::nullopt;
  auto start = static_cast<std::uint64_t>(monday) * kDayMs;
  if (week_stem(start) != stem) return std::nullopt;
  return start;
}

}  // namespace qv::storage
