// The tick write-ahead log of a running hour: "active-{hour_ms}.qvw" holding
// "QVW1" and 33-byte tick records, flushed once per appended batch. A file
// too short to hold one whole record holds nothing committed (a crash while
// creating it): appends start it afresh, readers see it as empty.
#pragma once

#include "storage/error.hpp"
#include "storage/fs.hpp"
#include "storage/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::storage {

struct WalFileEntry {
  std::uint64_t hour_ms = 0;
  fs::path path;
};

struct WalFileSummary {
  std::uint64_t first_ms = 0;
  std::uint64_t last_ms = 0;
  std::uint64_t record_count = 0;
  std::uint64_t file_bytes = 0;
};

inline constexpr std::uint64_t kWalHeaderBytes = 4;

fs::path wal_path(const fs::path& series_dir, std::uint64_t hour_ms);

// Appends a batch of ticks of one hour and flushes it to the device.
Result<void> append_wal_batch(const fs::path& series_dir, std::uint64_t hour_ms, const std::vector<StoredTick>& ticks,
                              FileSystem& fs = real_fs());
// Every whole record of the file, in file order.
Result<std::vector<StoredTick>> parse_tick_wal(const fs::path& path, std::uint64_t hour_ms,
                                               FileSystem& fs = real_fs());
// The whole records of a WAL file laid out as they are in a tick chunk
// payload, after `head_bytes` zero bytes left for the payload's head; side
// bytes are made 0 or 1. The records are not turned into ticks.
struct WalPayload {
  std::string payload;
  std::uint64_t records = 0;
  std::uint64_t first_ms = 0;  // of the first and last record
  std::uint64_t last_ms = 0;
  // Ordered by (time_ms, agg_trade_id) with strictly ascending trade
  // identities (tick_identity.hpp): what de-duplicating the records would give.
  bool in_shard_order = true;
};
// The same checks and errors as parse_tick_wal.
Result<WalPayload> read_wal_payload(const fs::path& path, std::uint64_t hour_ms, std::size_t head_bytes,
                                    FileSystem& fs = real_fs());
// Appends up to `n` whole records of an open WAL file (those after its
// header) to `out`, in file order; returns how many there were (fewer when
// the file shrank while read). A record outside the hour fails.
Result<std::uint64_t> read_wal_records(File& file, std::uint64_t n, std::uint64_t hour_ms,
                                       std::vector<StoredTick>& out);
// The WAL files of a series folder sorted by hour; empty for a missing folder.
Result<std::vector<WalFileEntry>> list_wal_files(const fs::path& series_dir);
// First/last time and record count read from the file's ends; none when the
// file holds no whole record.
Result<std::optional<WalFileSummary>> wal_file_summary(const fs::path& path, std::uint64_t hour_ms,
                                                       FileSystem& fs = real_fs());
Result<void> remove_wal_file(const fs::path& series_dir, std::uint64_t hour_ms, FileSystem& fs = real_fs());

}  // namespace qv::storage
