// Tick hour shards: "QVT1" + one zstd frame of (u32 version, u64 n, n x 33-byte
// ticks). Version 2 holds quantity units of 1e-8; version 1 whole units.
#pragma once

#include "storage/error.hpp"
#include "storage/fs.hpp"
#include "storage/records.hpp"
#include "storage/tick_identity.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::storage {

struct TickChunk {
  std::uint32_t version = 2;
  std::vector<StoredTick> ticks;

  // The complete file content.
  static Result<std::string> encode(const std::vector<StoredTick>& ticks);
  // Decodes a complete file content held in memory.
  static Result<std::vector<StoredTick>> decode(std::string_view bytes);
  static Result<std::vector<StoredTick>> read_file(const fs::path& path, FileSystem& fs = real_fs());
};

// What a shard file says of itself without being decoded: its size, and the
// tick count its head declares, taken from the payload size its zstd frame
// declares (none when the frame declares no size of whole records).
struct TickShardHead {
  std::uint64_t bytes = 0;
  std::optional<std::uint64_t> count;
};
// Reads the file's first few bytes only; a wrong magic is corrupt.
Result<TickShardHead> read_tick_shard_head(const fs::path& path, FileSystem& fs = real_fs());

// Encodes and stores the ticks at `path` through "{stem}.qvt.tmp"; creates no
// folder. With Synced the shard is on the device before it gets its name.
Result<void> write_tick_chunk_file(const fs::path& path, const std::vector<StoredTick>& ticks,
                                   FileSystem& fs = real_fs(), Durability d = Durability::Plain);

// The payload's head: the version (4 bytes) and the tick count (8 bytes).
inline constexpr std::size_t kTickPayloadHeadBytes = 12;
// The complete file content of a payload already laid out in `payload`:
// kTickPayloadHeadBytes reserved bytes, then whole 33-byte records (side
// bytes 0 or 1). Fills in the head; the records are not copied.
Result<std::string> encode_tick_payload(std::string& payload);
// Stores such a payload as write_tick_chunk_file stores ticks.
Result<void> write_tick_payload_file(const fs::path& path, std::string& payload, FileSystem& fs = real_fs(),
                                     Durability d = Durability::Plain);

// Order of ticks in shards: (time_ms, agg_trade_id) ascending.
constexpr bool tick_less(const StoredTick& a, const StoredTick& b) {
  return a.time_ms != b.time_ms ? a.time_ms < b.time_ms : a.agg_trade_id < b.agg_trade_id;
}

// Whether `next` may follow `prev` in a list that de-duplication would leave
// as it is: a strictly greater identity, and not before `prev` in shard
// order.
constexpr bool follows_deduped(const StoredTick& prev, const StoredTick& next) {
  return tick_identity(prev) < tick_identity(next) && !tick_less(next, prev);
}

// One tick per trade (tick_identity.hpp; of one trade's ticks the later in
// `ticks` stays), ordered by (time_ms, agg_trade_id); ticks of equal time and
// id (only possible without ids) stay in identity order. A list that already
// is so comes back as it is, without a copy.
std::vector<StoredTick> dedupe_later_wins(std::vector<StoredTick> ticks);
// The same over lists given oldest first, as if they were one list (a later
// list's tick wins), without joining them first.
std::vector<StoredTick> merge_later_wins(std::initializer_list<std::span<const StoredTick>> lists);
// The number of distinct trades.
std::size_t distinct_identities(std::span<const StoredTick> ticks);

// The 33-byte record of a tick, appended to `out`.
void append_tick_record(std::string& out, const StoredTick& t);
// Reads a 33-byte record; any non-zero side byte is a sell.
StoredTick read_tick_record(const char* p);

}  // namespace qv::storage
