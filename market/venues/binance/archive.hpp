// The exchange's public daily trade archive: one ZIP of aggregate trades per
// symbol and UTC day. This file locates an archive in the cache folder,
// downloads it when missing, and reads its CSV rows into trades, whole or in
// UTC-hour batches.
//
// Archive paths come only from symbols of ASCII letters, digits, '_' and '-',
// and the final path must lie under the cache folder: a ticker from saved
// state or an agent tool never picks the file that is written or deleted.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "market/adapter_error.hpp"
#include "net/http/http_client.hpp"
#include "market/rest/port.hpp"
#include "market/venues/binance/rest.hpp"

struct zip;

namespace qv::market::binance {

using rest::ArchiveHourBatch;

inline constexpr std::string_view kReceiverClosed = "Vision aggTrades stream receiver closed";

// A failure of the archive road; `http_status` is the archive's status when
// it answered outside 2xx (404: the day is not published yet).
struct ArchiveError {
  AdapterError error;
  std::uint16_t http_status = 0;
};
bool is_not_published(const ArchiveError& e);

// "2024-01-15".
std::string date_text(std::chrono::year_month_day date);

struct ArchiveLocation {
  std::string relative;  // "data/futures/um/daily/aggTrades/btcusdt/BTCUSDT-aggTrades-2024-01-15.zip"
  std::filesystem::path local;
};
// The archive of one instrument and day under `cache_root`; invalid request
// for a symbol that cannot name a file.
std::expected<ArchiveLocation, AdapterError> archive_location(const std::filesystem::path& cache_root,
                                                              const TickerInfo& info,
                                                              std::chrono::year_month_day date);

// One GET into "<local>.part" (the ".zip" replaced by ".zip.part"), then
// renamed to `local`.
std::expected<void, ArchiveError> download_archive(const net::http::HttpClient& client, const std::string& url,
                                                   const std::filesystem::path& local);

// One day through the cache: the cached file, or a download; a cached file
// that cannot be read is replaced once. The file stays after success.
std::expected<std::vector<Trade>, ArchiveError> fetch_archive_day(const net::http::HttpClient& client,
                                                                  std::string_view archive_base,
                                                                  const TickerInfo& info,
                                                                  const std::filesystem::path& cache_root,
                                                                  std::chrono::year_month_day date);

// --- worker operations --------------------------------------------------------------

// The trades around `from_ms`: the whole UTC day from the archive for a past
// day, one REST hour for today or without a cache folder. A day not
// published yet (the archive answers 404) falls back to REST when it is
// yesterday and gives an empty list when it is older.
rest::Result<std::vector<Trade>> fetch_trades(http::LimitedClient& worker, const BinanceUrls& urls,
                                              const TickerInfo& info, std::uint64_t from_ms,
                                              const std::optional<std::filesystem::path>& cache_root);
// All trades of one UTC day; the archive file is deleted afterwards.
rest::Result<std::vector<Trade>> vision_day_fetch(http::LimitedClient& worker, const BinanceUrls& urls,
                                                  const TickerInfo& info, const std::filesystem::path& cache_root,
                                                  std::chrono::year_month_day date);
// One day in hour batches into `batches`, then the file is deleted; `batches`
// is released before the call returns. A consumer that stops reading ends
// the call at once with "Vision aggTrades stream receiver closed": the
// cached file is kept and nothing is downloaded again.
rest::Result<std::uint64_t> vision_day_stream(http::LimitedClient& worker, const BinanceUrls& urls,
                                              const TickerInfo& info, const std::filesystem::path& cache_root,
                                              std::chrono::year_month_day date, Sender<ArchiveHourBatch>& batches);

// --- the CSV reader ---------------------------------------------------------------

// An open archive, closed on destruction.
class ZipArchive {
 public:
  explicit ZipArchive(zip* z) : z_(z) {}
  ~ZipArchive();
  ZipArchive(ZipArchive&& o) noexcept : z_(std::exchange(o.z_, nullptr)) {}
  ZipArchive& operator=(ZipArchive&&) = delete;
  zip* get() const { return z_; }

 private:
  zip* z_;
};

std::expected<ZipArchive, AdapterError> open_archive(const std::filesystem::path& zip_path);

// Field readers of one row; a failure is the detail text of the row message.
// An unsigned integer ("+" allowed), a decimal float that is finite and above
// zero, and "true" or "false" in any ASCII case.
std::expected<std::uint64_t, std::string> archive_u64_field(std::span<const std::string_view> fields,
                                                            std::size_t index, std::string_view column);
std::expected<double, std::string> archive_float_field(std::span<const std::string_view> fields, std::size_t index,
                                                       std::string_view column);
std::expected<bool, std::string> archive_text_field(std::span<const std::string_view> fields, std::size_t index,
                                                    std::string_view column);
// "Invalid Binance Vision CSV {entry} row {row}: {detail}".
AdapterError archive_row_error(std::string_view entry, std::uint64_t row, std::string_view detail);

// No trade for a header row; the trade of a valid row; the first fault of
// an invalid one (parse kind).
std::expected<std::optional<Trade>, AdapterError> parse_archive_row(std::span<const std::string_view> fields,
                                                                    Power10 min_ticksize, MarketKind market,
                                                                    const SizeConversion& sizes, std::string_view entry,
                                                                    std::uint64_t row);

// Every trade of every CSV entry, in entry and row order.
std::expected<std::vector<Trade>, AdapterError> read_archive_trades(const std::filesystem::path& zip_path,
                                                                    const TickerInfo& info, MarketKind market);
// The same trades sent in UTC-hour batches (blocking sends); the count sent.
std::expected<std::uint64_t, AdapterError> stream_archive_trades(const std::filesystem::path& zip_path,
                                                                 const TickerInfo& info, MarketKind market,
                                                                 Sender<ArchiveHourBatch>& batches);

}  // namespace qv::market::binance
