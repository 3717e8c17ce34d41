// What a writable tick store does about interrupted writes when it opens.
//
// Every file of a series folder is replaced through a temporary file and a
// rename, shard first and index.bin after it. A crash can therefore leave
// two kinds of trace: a "*.tmp" file whose rename never happened (nothing
// refers to it), and, when an hour that already had a shard is sealed again,
// the new shard in place while index.bin still describes the old one (count,
// size and times), until that hour is sealed once more. Summaries and range
// checks read only the index, so such an entry is mended from the shard.
#include "base/log.hpp"
#include "storage/series_dirs.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_store.hpp"

#include <algorithm>

namespace qv::storage {
namespace {

constexpr std::string_view kTarget = "storage::tick_store";

// `entry` as the shard's decoded ticks and file size describe it; an empty
// shard keeps the entry's times.
TickShardMeta described_by(const TickShardMeta& entry, const std::vector<StoredTick>& ticks, std::uint64_t bytes) {
  TickShardMeta out = entry;
  out.tick_count = static_cast<std::uint32_t>(ticks.size());
  out.bytes = bytes;
  if (!ticks.empty()) {
    out.start_ms = ticks.front().time_ms;
    out.end_ms = ticks.back().time_ms;
  }
  return out;
}

}  // namespace

void TickStore::recover_interrupted_writes() {
  auto dirs = list_series_dirs(inner_->root);
  if (!dirs) {
    QV_LOG_WARN(kTarget, "tick store {}: series folders not checked ({})", inner_->root.string(), dirs.error());
    return;
  }
  for (const auto& dir : *dirs) {
    // Only the store's own folders.
    if (!parse_series_dir_name(dir.filename().string())) continue;
    remove_leftover_tmp_files(dir);
    if (auto r = mend_index_entries(dir); !r)
      QV_LOG_WARN(kTarget, "tick series {}: index not checked ({})", dir.string(), r.error());
  }
}

void TickStore::remove_leftover_tmp_files(const fs::path& dir) {
  // Nothing writes while the store opens, so every temporary file is left
  // over from a write that never reached its rename.
  std::vector<fs::path> leftovers;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code sec;
    auto st = it->symlink_status(sec);
    if (!sec && fs::is_regular_file(st) && it->path().extension() == ".tmp") leftovers.push_back(it->path());
  }
  if (ec) QV_LOG_WARN(kTarget, "tick series {}: listing stopped ({})", dir.string(), ec.message());
  for (const auto& p : leftovers) {
    if (auto r = inner_->fs->remove_file(p); !r) {
      QV_LOG_WARN(kTarget, "leftover {} not removed ({})", p.string(), r.error());
    } else {
      QV_LOG_INFO(kTarget, "removed leftover {} of an interrupted write", p.string());
    }
  }
}

Result<void> TickStore::mend_index_entries(const fs::path& dir) {
  auto index_path = dir / "index.bin";
  if (!path_exists(index_path)) return {};
  auto index = TickSeriesIndex::read(index_path, *inner_->fs);
  if (!index) return fail(index.error());
  bool changed = false;
  for (auto& entry : index->shards) {
    auto file = child_path(dir, entry.file_name);
    if (!file || !path_exists(*file)) continue;  // readers pass over a missing shard
    auto head = read_tick_shard_head(*file, *inner_->fs);
    if (head && head->bytes == entry.bytes && (!head->count || *head->count == entry.tick_count)) continue;
    auto ticks = TickChunk::read_file(*file, *inner_->fs);
    auto bytes = stored_file_size(*file);
    if (!ticks || !bytes) {
      QV_LOG_WARN(kTarget, "tick shard {} unreadable ({}); its index entry is left as it is", file->string(),
                  !ticks ? ticks.error() : bytes.error());
      continue;
    }
    TickShardMeta mended = described_by(entry, *ticks, *bytes);
    if (mended == entry) continue;
    QV_LOG_WARN(kTarget,
                "tick index entry {} of {} described another shard ({} ticks, {} bytes); rewritten from the shard "
                "({} ticks, {} bytes)",
                entry.day_id, dir.string(), entry.tick_count, entry.bytes, mended.tick_count, mended.bytes);
    entry = std::move(mended);
    changed = true;
  }
  if (!changed) return {};
  auto& shards = index->shards;
  std::stable_sort(shards.begin(), shards.end(), [](const auto& a, const auto& b) { return a.start_ms < b.start_ms; });
  return TickSeriesIndex::write(*index, index_path, *inner_->fs, Durability::Synced);
}

}  // namespace qv::storage
