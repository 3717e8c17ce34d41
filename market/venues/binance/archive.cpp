#include "market/venues/binance/archive.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/log.hpp"
#include "base/numbers.hpp"
#include "base/panic.hpp"

namespace qv::market::binance {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kHourMs = 3'600'000;
constexpr std::uint64_t kDayMs = 86'400'000;
constexpr std::size_t kReadBuffer = 8 * 1024;

AdapterError parse_error(std::string text) { return AdapterError::parsing(std::move(text)); }

std::string_view archive_folder(MarketKind market) {
  switch (market) {
    case MarketKind::Spot: return "data/spot/daily/aggTrades";
    case MarketKind::LinearPerps: return "data/futures/um/daily/aggTrades";
    case MarketKind::InversePerps: return "data/futures/cm/daily/aggTrades";
  }
  return "data/spot/daily/aggTrades";
}

bool is_file_symbol(std::string_view symbol) {
  if (symbol.empty()) return false;
  for (char c : symbol) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool lies_under(const fs::path& root, const fs::path& path) {
  fs::path rel = path.lexically_normal().lexically_relative(root.lexically_normal());
  return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

inline bool ascii_equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);  // a failed delete is ignored
}

std::string os_error_text(const std::error_code& ec) { return ec.message(); }

// The temporary file of a download, written as the body arrives.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { close(); }

  bool open(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    opened_ = fd_ >= 0;
    return opened_;
  }
  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // False (errno set) when the data may not have reached the file.
  bool close() {
    if (fd_ < 0) return true;
    int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 || errno == EINTR;
  }
  bool opened() const { return opened_; }

 private:
  int fd_ = -1;
  bool opened_ = false;
};

// A CSV reader over chunks: fields split by ',', quoted with '"' (a doubled
// quote inside quotes is one quote), records ended by "\n", "\r\n" or "\r",
// empty lines skipped, no trimming. Every record must have the field count of
// the first one.
class CsvRecords {
  static constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {',', '\n', '\r', '"'}) t[c] = true;
    return t;
  }();

 public:
  // on_record(std::span<const std::string_view>) returns false to stop.
  template <class F>
  bool feed(std::string_view chunk, F& on_record) {
    const char* p = chunk.data();
    const char* end = p + chunk.size();
    while (p < end) {
      if (state_ == State::RecordStart) {
        // A whole line without quotes is split in place, in one pass.
        const char* line = split_plain_line(p, end);
        if (line) {
          if (!deliver(on_record)) return false;
          p = line;
          continue;
        }
      }
      char c = *p;
      switch (state_) {
        case State::AfterCr:
          state_ = State::RecordStart;
          if (c == '\n') {
            ++p;
            continue;
          }
          [[fallthrough]];
        case State::RecordStart:
          if (c == '\n' || c == '\r') {  // an empty line
            state_ = c == '\r' ? State::AfterCr : State::RecordStart;
            ++p;
            continue;
          }
          state_ = State::FieldStart;
          [[fallthrough]];
        case State::FieldStart:
          if (c == '"') {
            state_ = State::Quoted;
            ++p;
            continue;
          }
          state_ = State::Unquoted;
          [[fallthrough]];
        case State::Unquoted: {
          const char* run = p;
          while (p < end && *p != ',' && *p != '\n' && *p != '\r') ++p;
          buf_.append(run, p);
          if (p == end) return true;
          if (!delimiter(*p++, on_record)) return false;
          continue;
        }
        case State::Quoted: {
          const char* run = p;
          while (p < end && *p != '"') ++p;
          buf_.append(run, p);
          if (p == end) return true;
          ++p;
          state_ = State::QuoteInQuoted;
          continue;
        }
        case State::QuoteInQuoted:
          if (c == '"') {
            buf_ += '"';
            state_ = State::Quoted;
            ++p;
            continue;
          }
          if (c == ',' || c == '\n' || c == '\r') {
            if (!delimiter(c, on_record)) return false;
            ++p;
            continue;
          }
          state_ = State::Unquoted;  // text after a closing quote is kept as it is
          continue;
      }
    }
    return true;
  }

  template <class F>
  bool finish(F& on_record) {
    if (state_ == State::RecordStart || state_ == State::AfterCr) return true;
    return delimiter('\n', on_record);
  }

  const std::string& error() const { return error_; }

 private:
  enum class State : std::uint8_t { RecordStart, AfterCr, FieldStart, Unquoted, Quoted, QuoteInQuoted };

  template <class F>
  bool delimiter(char c, F& on_record) {
    ends_.push_back(buf_.size());
    if (c == ',') {
      state_ = State::FieldStart;
      return true;
    }
    state_ = c == '\r' ? State::AfterCr : State::RecordStart;
    bool go_on = emit(on_record);
    buf_.clear();
    ends_.clear();
    return go_on;
  }

  // Splits the line at p when it ends in this chunk ("\n" or "\r\n") and
  // holds no quote and no other '\r'; returns where the next line starts, or
  // null when the line needs the full reader.
  const char* split_plain_line(const char* p, const char* end) {
    views_.clear();
    const char* field = p;
    for (;;) {
      const char* q = next_special(field, end);
      if (q == end) return nullptr;
      char c = *q;
      if (c == ',') {
        views_.emplace_back(field, static_cast<std::size_t>(q - field));
        field = q + 1;
        continue;
      }
      if (c == '"') return nullptr;
      const char* next = c == '\n' ? q + 1 : (q + 1 < end && q[1] == '\n') ? q + 2 : nullptr;
      if (!next || q == p) return nullptr;  // a lone '\r', or an empty line
      views_.emplace_back(field, static_cast<std::size_t>(q - field));
      return next;
    }
  }

  // The first ',', '"', '\r' or '\n' at or after q, or end. Eight bytes at a
  // time: a byte equal to one of the four gives a zero byte in one of the
  // XORs, and the lowest zero-byte flag is always exact.
  static const char* next_special(const char* q, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    auto zero_bytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    while (end - q >= 8) {
      std::uint64_t w;
      std::memcpy(&w, q, 8);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      std::uint64_t hit = zero_bytes(w ^ (kOnes * ',')) | zero_bytes(w ^ (kOnes * '"')) |
                          zero_bytes(w ^ (kOnes * '\r')) | zero_bytes(w ^ (kOnes * '\n'));
      if (hit) return q + (std::countr_zero(hit) >> 3);
      q += 8;
    }
    while (q < end && !kSpecial[static_cast<unsigned char>(*q)]) ++q;
    return q;
  }

  template <class F>
  bool emit(F& on_record) {
    views_.clear();
    std::size_t from = 0;
    for (std::size_t to : ends_) {
      views_.emplace_back(buf_.data() + from, to - from);
      from = to;
    }
    return deliver(on_record);
  }

  template <class F>
  bool deliver(F& on_record) {
    if (expected_ == 0) {
      expected_ = views_.size();
    } else if (views_.size() != expected_) {
      error_ = fmt::format("found record with {} fields, but the previous record has {} fields", views_.size(),
                           expected_);
      return false;
    }
    return on_record(std::span<const std::string_view>(views_));
  }

  State state_ = State::RecordStart;
  std::string buf_;
  std::vector<std::size_t> ends_;
  std::vector<std::string_view> views_;
  std::size_t expected_ = 0;
  std::string error_;
};

// The rules of one archive's rows.
struct RowRules {
  Power10 min_ticksize;
  MarketKind market;
  SizeConversion sizes;
};

enum class RowKind : std::uint8_t { Trade, Header, Fault };

// One row without building any text: a header, a trade into `out`, or a
// fault whose message row_fault gives.
[[gnu::always_inline]] inline RowKind read_row(std::span<const std::string_view> fields, const RowRules& rules,
                                               Trade& out) {
  if (!fields.empty() && ascii_equal_ignore_case(fields[0], "agg_trade_id")) return RowKind::Header;
  if (fields.size() < 7) return RowKind::Fault;
  auto id = read_u64_text(fields[0]);
  auto price = read_f64(fields[1]);
  auto qty = read_f64(fields[2]);
  auto time = read_u64_text(fields[5]);
  if (!id || !price || !qty || !time) return RowKind::Fault;
  if (!(std::isfinite(*price) && *price > 0 && std::isfinite(*qty) && *qty > 0)) return RowKind::Fault;
  std::string_view maker = fields[6];
  bool is_sell = false;
  if (ascii_equal_ignore_case(maker, "true")) {
    is_sell = true;
  } else if (!ascii_equal_ignore_case(maker, "false")) {
    return RowKind::Fault;
  }
  std::uint64_t ms = *time;
  if (rules.market == MarketKind::Spot && ms >= 10'000'000'000'000ULL) ms /= 1000;
  out = Trade{*id, ms, Price::from_f64(*price).round_to_min_tick(rules.min_ticksize),
              rules.sizes.to_qty(*qty, *price), is_sell};
  return RowKind::Trade;
}

// The detail of the first fault of a row that read_row refused, checking
// the fields in the order of the row rules.
[[gnu::noinline, gnu::cold]] std::string row_fault(std::span<const std::string_view> fields) {
  if (fields.size() < 7) return fmt::format("expected at least 7 fields, got {}", fields.size());
  if (auto v = archive_u64_field(fields, 0, "agg_trade_id"); !v) return std::move(v.error());
  if (auto v = archive_float_field(fields, 1, "price"); !v) return std::move(v.error());
  if (auto v = archive_float_field(fields, 2, "quantity"); !v) return std::move(v.error());
  if (auto v = archive_u64_field(fields, 5, "transact_time"); !v) return std::move(v.error());
  auto maker = archive_text_field(fields, 6, "is_buyer_maker");
  if (!maker) return std::move(maker.error());
  panic("archive row refused without a fault");
}

// Visits every trade of every CSV entry; on_trade(Trade&&) returns
// std::expected<void, AdapterError>.
template <class OnTrade>
std::expected<void, AdapterError> for_each_archive_trade(const fs::path& zip_path, const TickerInfo& info,
                                                         MarketKind market, OnTrade&& on_trade) {
  auto archive = open_archive(zip_path);
  if (!archive) return std::unexpected(std::move(archive.error()));
  zip* z = archive->get();
  const RowRules rules{info.min_ticksize, market, trade_size_conversion(info, market)};
  const zip_int64_t entries = zip_get_num_entries(z, 0);
  char buffer[kReadBuffer];
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!name) return std::unexpected(parse_error(fmt::format("Failed to read csv: {}", zip_strerror(z))));
    std::string entry(name);
    if (!entry.empty() && (entry.back() == '/' || entry.back() == '\\')) continue;
    zip_file_t* file = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!file) return std::unexpected(parse_error(fmt::format("Failed to read csv: {}", zip_strerror(z))));
    CsvRecords csv;
    std::uint64_t row = 0;
    std::optional<AdapterError> failure;
    auto on_record = [&](std::span<const std::string_view> fields) {
      ++row;
      Trade trade;
      switch (read_row(fields, rules, trade)) {
        case RowKind::Header: return true;
        case RowKind::Fault:
          failure = archive_row_error(entry, row, row_fault(fields));
          return false;
        case RowKind::Trade: break;
      }
      auto taken = on_trade(std::move(trade));
      if (!taken) {
        failure = std::move(taken.error());
        return false;
      }
      return true;
    };
    for (;;) {
      zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
      if (n < 0) {
        failure = archive_row_error(entry, row + 1, zip_file_strerror(file));
        break;
      }
      bool go_on = n == 0 ? csv.finish(on_record) : csv.feed(std::string_view(buffer, static_cast<std::size_t>(n)), on_record);
      if (!go_on && !failure) failure = archive_row_error(entry, row + 1, csv.error());
      if (!go_on || n == 0) break;
    }
    zip_fclose(file);
    if (failure) return std::unexpected(std::move(*failure));
  }
  return {};
}

// A guess of the number of rows from the entries' sizes (a row takes about 60
// bytes), so that the whole list is seldom moved while it grows.
std::size_t expected_rows(const fs::path& zip_path) {
  auto archive = open_archive(zip_path);
  if (!archive) return 0;
  std::uint64_t bytes = 0;
  const zip_int64_t entries = zip_get_num_entries(archive->get(), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive->get(), static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      bytes += st.size;
    }
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(bytes / 56, 64'000'000));
}

AdapterError no_trades(const fs::path& zip_path) {
  return parse_error(fmt::format("Binance Vision archive {} contains no trades", zip_path.string()));
}

ArchiveError archive_error(AdapterError e) { return ArchiveError{std::move(e), 0}; }

AdapterError transport_error(const net::ClientError& e, std::string_view url) {
  return AdapterError::http(RequestFailure::from_client_error(e, url));
}

struct Download {
  ArchiveLocation where;
  std::string url;
  bool cached = false;
};

// Folder, cache check ("Using cached {}"), download.
std::expected<Download, ArchiveError> obtain_archive(const net::http::HttpClient& client, std::string_view archive_base,
                                                     const TickerInfo& info, const fs::path& cache_root,
                                                     std::chrono::year_month_day date) {
  auto where = archive_location(cache_root, info, date);
  if (!where) return std::unexpected(archive_error(std::move(where.error())));
  Download d{std::move(*where), {}, false};
  d.url = fmt::format("{}/{}", archive_base, d.where.relative);
  std::error_code ec;
  fs::create_directories(d.where.local.parent_path(), ec);
  if (ec) return std::unexpected(archive_error(parse_error(fmt::format("Failed to create directories: {}", os_error_text(ec)))));
  if (fs::exists(fs::symlink_status(d.where.local, ec))) {
    QV_LOG_INFO(kFetchTarget, "Using cached {}", d.where.relative);
    d.cached = true;
    return d;
  }
  if (auto got = download_archive(client, d.url, d.where.local); !got) return std::unexpected(std::move(got.error()));
  return d;
}

std::chrono::year_month_day day_of(std::uint64_t ms) {
  return std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(static_cast<std::int64_t>(ms / kDayMs))));
}

// One run of the reader; a panic inside it ends only the run.
struct ReaderRun {
  std::expected<std::uint64_t, AdapterError> result;
  bool broke = false;          // the reader panicked: the file stays where it is
  bool consumer_left = false;  // it failed because the batches' receiver is gone: a cancellation
};

ReaderRun run_reader(const fs::path& path, const TickerInfo& info, MarketKind market,
                     Sender<ArchiveHourBatch>& batches) {
  auto failed = [](std::string_view why) {
    return ReaderRun{std::unexpected(parse_error(fmt::format("Vision parser task failed: {}", why))), true};
  };
  try {
    ReaderRun run{stream_archive_trades(path, info, market, batches), false};
    // Sends fail only once the receiver is gone; the channel, not the error
    // text, tells that case apart.
    run.consumer_left = !run.result && batches.receiver_gone();
    return run;
  } catch (const Panic& p) {
    return failed(p.message());
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

}  // namespace

bool is_not_published(const ArchiveError& e) { return e.http_status == 404; }

std::string date_text(std::chrono::year_month_day date) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

std::expected<ArchiveLocation, AdapterError> archive_location(const fs::path& cache_root, const TickerInfo& info,
                                                              std::chrono::year_month_day date) {
  std::string_view symbol = info.ticker.as_str();
  if (!is_file_symbol(symbol)) {
    return std::unexpected(
        AdapterError::invalid_request(fmt::format("Symbol cannot name an archive file: '{}'", symbol)));
  }
  std::string upper(symbol);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::string folder = fmt::format("{}/{}", archive_folder(market_kind(info.ticker.exchange())), symbol);
  std::string file = fmt::format("{}-aggTrades-{}.zip", upper, date_text(date));
  ArchiveLocation out{fmt::format("{}/{}", folder, file), cache_root / folder / file};
  if (!lies_under(cache_root, out.local)) {
    return std::unexpected(AdapterError::invalid_request(
        fmt::format("Archive path leaves the cache folder: {}", out.local.string())));
  }
  return out;
}

std::expected<void, ArchiveError> download_archive(const net::http::HttpClient& client, const std::string& url,
                                                   const fs::path& local) {
  QV_LOG_INFO(kFetchTarget, "Downloading from {}", url);
  fs::path part = local;
  part.replace_extension("zip.part");
  // The body goes straight into the temporary file, which is opened once a
  // 2xx head arrived; any failure removes it again.
  PartFile file;
  std::optional<int> write_errno;
  auto on_head = [&](const net::http::ResponseHead& head) {
    if (head.status < 200 || head.status > 299) return net::http::HeadDecision::Drop;
    if (!file.open(part)) {
      write_errno = errno;
      return net::http::HeadDecision::Drop;
    }
    return net::http::HeadDecision::ReadBody;
  };
  auto on_body = [&](std::string_view bytes) {
    if (file.write(bytes)) return true;
    write_errno = errno;
    return false;
  };
  net::http::Outcome out = client.stream(net::http::Request{.url = url}, on_head, on_body);
  if (!write_errno && out.head && !out.error && !file.close()) write_errno = errno;
  auto fail = [&](AdapterError e, std::uint16_t status = 0) {
    file.close();
    if (file.opened()) remove_quietly(part);
    return std::unexpected(ArchiveError{std::move(e), status});
  };
  if (!out.head) return fail(transport_error(*out.error, url));
  std::uint16_t status = out.head->status;
  if (status < 200 || status > 299) {
    return fail(AdapterError::invalid_request(fmt::format("Failed to fetch from {}: {}", url, status_text(status))),
                status);
  }
  if (write_errno) {
    std::string os = std::error_code(*write_errno, std::generic_category()).message();
    return fail(parse_error(fmt::format("Failed to write zip file: {}, {}", os, part.string())));
  }
  if (out.error) return fail(transport_error(*out.error, url));
  std::error_code ec;
  fs::rename(part, local, ec);
  if (ec) {
    return fail(parse_error(
        fmt::format("Failed to commit zip file: {}, {} -> {}", os_error_text(ec), part.string(), local.string())));
  }
  return {};
}

std::expected<std::vector<Trade>, ArchiveError> fetch_archive_day(const net::http::HttpClient& client,
                                                                  std::string_view archive_base,
                                                                  const TickerInfo& info, const fs::path& cache_root,
                                                                  std::chrono::year_month_day date) {
  auto got = obtain_archive(client, archive_base, info, cache_root, date);
  if (!got) return std::unexpected(std::move(got.error()));
  const fs::path& local = got->where.local;
  const MarketKind market = market_kind(info.ticker.exchange());
  auto trades = read_archive_trades(local, info, market);
  if (trades) return std::move(*trades);
  remove_quietly(local);
  if (!got->cached) return std::unexpected(archive_error(std::move(trades.error())));
  QV_LOG_WARN(kFetchTarget, "Discarding corrupt cached {}: {}", got->where.relative, trades.error());
  if (auto again = download_archive(client, got->url, local); !again) return std::unexpected(std::move(again.error()));
  trades = read_archive_trades(local, info, market);
  if (trades) return std::move(*trades);
  remove_quietly(local);
  return std::unexpected(archive_error(std::move(trades.error())));
}

// --- worker operations --------------------------------------------------------------

rest::Result<std::vector<Trade>> fetch_trades(http::LimitedClient& worker, const BinanceUrls& urls,
                                              const TickerInfo& info, std::uint64_t from_ms,
                                              const std::optional<fs::path>& cache_root) {
  check_routing(worker, market_kind(info.ticker.exchange()));
  if (!cache_root) return fetch_agg_trades_hour(worker, urls, info, from_ms);
  if (from_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(AdapterError::invalid_request(
        fmt::format("Timestamp {} exceeds the signed 64-bit range of a time", from_ms)));
  }
  const std::uint64_t now = clamped_now(worker);
  const std::uint64_t today_start = now - now % kDayMs;
  if (from_ms >= today_start) return fetch_agg_trades_hour(worker, urls, info, from_ms);
  const auto day = day_of(from_ms);
  const bool yesterday = std::chrono::sys_days(day) + std::chrono::days(1) == std::chrono::sys_days(day_of(now));
  auto trades = fetch_archive_day(*worker.http, urls.archive, info, *cache_root, day);
  if (trades) return std::move(*trades);
  if (is_not_published(trades.error())) {
    if (yesterday) {
      QV_LOG_INFO(kFetchTarget, "Vision aggTrades zip not published for {}, REST fallback (UTC yesterday)",
                  date_text(day));
      return fetch_agg_trades_hour(worker, urls, info, from_ms);
    }
    QV_LOG_INFO(kFetchTarget, "Vision aggTrades zip not published for {}, skip REST fallback", date_text(day));
    return std::vector<Trade>{};
  }
  QV_LOG_WARN(kFetchTarget, "Historical trades zip failed for {}: {}", date_text(day), trades.error().error);
  return std::unexpected(std::move(trades.error().error));
}

rest::Result<std::vector<Trade>> vision_day_fetch(http::LimitedClient& worker, const BinanceUrls& urls,
                                                  const TickerInfo& info, const fs::path& cache_root,
                                                  std::chrono::year_month_day date) {
  check_routing(worker, market_kind(info.ticker.exchange()));
  auto where = archive_location(cache_root, info, date);
  if (!where) return std::unexpected(std::move(where.error()));
  auto trades = fetch_archive_day(*worker.http, urls.archive, info, cache_root, date);
  if (!trades) return std::unexpected(std::move(trades.error().error));
  remove_quietly(where->local);
  return std::move(*trades);
}

rest::Result<std::uint64_t> vision_day_stream(http::LimitedClient& worker, const BinanceUrls& urls,
                                              const TickerInfo& info, const fs::path& cache_root,
                                              std::chrono::year_month_day date, Sender<ArchiveHourBatch>& batches) {
  const MarketKind market = market_kind(info.ticker.exchange());
  check_routing(worker, market);
  // Whatever happens, the caller's channel sees its end once this returns.
  struct Release {
    Sender<ArchiveHourBatch>& tx;
    ~Release() { tx = {}; }
  } release{batches};
  auto got = obtain_archive(*worker.http, urls.archive, info, cache_root, date);
  if (!got) return std::unexpected(std::move(got.error().error));
  const fs::path& local = got->where.local;
  ReaderRun run = run_reader(local, info, market, batches);
  bool retry = !run.result && !run.broke && got->cached && !run.consumer_left;
  if (retry) {
    QV_LOG_WARN(kFetchTarget, "Discarding corrupt cached {}: {}", got->where.relative, run.result.error());
    remove_quietly(local);
    if (auto again = download_archive(*worker.http, got->url, local); !again) {
      return std::unexpected(std::move(again.error().error));
    }
    run = run_reader(local, info, market, batches);
  }
  if (!run.result) {
    // A consumer that left is a cancellation: the file is kept for later.
    if (!run.broke && !run.consumer_left) remove_quietly(local);
    return std::unexpected(std::move(run.result.error()));
  }
  batches = {};
  remove_quietly(local);
  return *run.result;
}

// --- the CSV reader ---------------------------------------------------------------

ZipArchive::~ZipArchive() {
  if (z_) zip_discard(z_);
}

std::expected<ZipArchive, AdapterError> open_archive(const fs::path& zip_path) {
  int fd = ::open(zip_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(parse_error(fmt::format("Failed to open compressed file: {}",
                                                   std::error_code(errno, std::generic_category()).message())));
  }
  int code = 0;
  zip_t* z = zip_fdopen(fd, 0, &code);
  if (!z) {
    ::close(fd);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(parse_error(fmt::format("Failed to unzip file: {}", text)));
  }
  return ZipArchive(z);
}

AdapterError archive_row_error(std::string_view entry, std::uint64_t row, std::string_view detail) {
  return parse_error(fmt::format("Invalid Binance Vision CSV {} row {}: {}", entry, row, detail));
}

namespace {

// The failure texts are built apart from the hot path of valid rows.
[[gnu::noinline, gnu::cold]] std::string invalid_field(std::string_view column, std::string_view why) {
  return fmt::format("invalid {}: {}", column, why);
}
[[gnu::noinline, gnu::cold]] std::string not_positive(std::string_view column) {
  return fmt::format("{} must be finite and positive", column);
}

}  // namespace

std::expected<std::uint64_t, std::string> archive_u64_field(std::span<const std::string_view> fields,
                                                            std::size_t index, std::string_view column) {
  auto v = read_u64_text(fields[index]);
  if (!v) return std::unexpected(invalid_field(column, to_string(v.error())));
  return *v;
}

std::expected<double, std::string> archive_float_field(std::span<const std::string_view> fields, std::size_t index,
                                                       std::string_view column) {
  auto v = read_f64(fields[index]);
  if (!v) return std::unexpected(invalid_field(column, to_string(v.error())));
  if (!(std::isfinite(*v) && *v > 0)) return std::unexpected(not_positive(column));
  return *v;
}

std::expected<bool, std::string> archive_text_field(std::span<const std::string_view> fields, std::size_t index,
                                                    std::string_view column) {
  std::string_view text = fields[index];
  if (ascii_equal_ignore_case(text, "true")) return true;
  if (ascii_equal_ignore_case(text, "false")) return false;
  return std::unexpected(invalid_field(column, text));
}

std::expected<std::optional<Trade>, AdapterError> parse_archive_row(std::span<const std::string_view> fields,
                                                                    Power10 min_ticksize, MarketKind market,
                                                                    const SizeConversion& sizes, std::string_view entry,
                                                                    std::uint64_t row) {
  Trade trade;
  switch (read_row(fields, RowRules{min_ticksize, market, sizes}, trade)) {
    case RowKind::Header: return std::optional<Trade>{};
    case RowKind::Trade: return std::optional<Trade>{trade};
    case RowKind::Fault: break;
  }
  return std::unexpected(archive_row_error(entry, row, row_fault(fields)));
}

std::expected<std::vector<Trade>, AdapterError> read_archive_trades(const fs::path& zip_path, const TickerInfo& info,
                                                                    MarketKind market) {
  std::vector<Trade> trades;
  trades.reserve(expected_rows(zip_path));
  auto done = for_each_archive_trade(zip_path, info, market, [&](Trade&& t) -> std::expected<void, AdapterError> {
    trades.push_back(std::move(t));
    return {};
  });
  if (!done) return std::unexpected(std::move(done.error()));
  if (trades.empty()) return std::unexpected(no_trades(zip_path));
  return trades;
}

std::expected<std::uint64_t, AdapterError> stream_archive_trades(const fs::path& zip_path, const TickerInfo& info,
                                                                 MarketKind market,
                                                                 Sender<ArchiveHourBatch>& batches) {
  std::optional<std::uint64_t> current;
  ArchiveHourBatch batch;
  batch.trades.reserve(expected_rows(zip_path) / 24);  // an hour of an even day; later hours take the last one's
  std::uint64_t count = 0;
  auto send = [&]() -> std::expected<void, AdapterError> {
    const std::size_t last = batch.trades.size();
    if (!batches.send_blocking(std::move(batch))) {
      return std::unexpected(AdapterError::invalid_request(std::string(kReceiverClosed)));
    }
    batch = ArchiveHourBatch{};
    batch.trades.reserve(last + last / 8);  // the next hour is likely as busy
    return {};
  };
  auto done = for_each_archive_trade(zip_path, info, market, [&](Trade&& t) -> std::expected<void, AdapterError> {
    std::uint64_t hour = t.time / kHourMs * kHourMs;
    if (current && hour < *current) {
      return std::unexpected(
          parse_error(fmt::format("Binance Vision archive {} is not ordered by trade time", zip_path.string())));
    }
    if (current && hour > *current) {
      if (auto sent = send(); !sent) return sent;
    }
    current = hour;
    batch.hour_start_ms = hour;
    batch.trades.push_back(std::move(t));
    if (count != std::numeric_limits<std::uint64_t>::max()) ++count;
    return {};
  });
  if (!done) return std::unexpected(std::move(done.error()));
  if (count == 0) return std::unexpected(no_trades(zip_path));
  if (auto sent = send(); !sent) return std::unexpected(std::move(sent.error()));
  return count;
}

}  // namespace qv::market::binance
