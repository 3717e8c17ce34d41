#include "storage/tick_cache.hpp"

#include "base/numbers.hpp"
#include "storage/keys.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_wal.hpp"

#include <algorithm>
#include <limits>

namespace qv::storage {
namespace {

constexpr std::uint64_t kTickCost = 40;
constexpr std::uint64_t kSlotCost = 32;

StorageError bad_magic() { return StorageError::corrupt("bad tick WAL magic"); }

template <class Entry>
auto oldest(std::map<fs::path, Entry>& m) {
  auto best = m.end();
  for (auto it = m.begin(); it != m.end(); ++it)
    if (best == m.end() || it->second.stamp < best->second.stamp) best = it;
  return best;
}

// The position of every tick that has an id, by id.
void rebuild_positions(std::unordered_map<std::uint64_t, std::size_t>& positions,
                       const std::vector<StoredTick>& ticks) {
  positions.clear();
  positions.reserve(ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i)
    if (ticks[i].agg_trade_id != 0) positions[ticks[i].agg_trade_id] = i;
}

// Merges WAL records (file order) into the view's list: a record replaces
// the tick of the same trade, others are appended; order is restored at the
// end when a record broke it. While every tick has an id, the trade is found
// by id through `positions`; once an id-less tick takes part, the list is
// de-duplicated whole.
void apply_records(std::vector<StoredTick>& ticks, std::unordered_map<std::uint64_t, std::size_t>& positions,
                   bool& has_zero_id, const std::vector<StoredTick>& records) {
  if (records.empty()) return;
  bool zero = has_zero_id || std::any_of(records.begin(), records.end(), [](const auto& t) { return t.agg_trade_id == 0; });
  if (zero) {
    has_zero_id = true;
    ticks.insert(ticks.end(), records.begin(), records.end());
    ticks = dedupe_later_wins(std::move(ticks));
    rebuild_positions(positions, ticks);
    return;
  }
  bool broken = false;
  for (const auto& r : records) {
    if (auto it = positions.find(r.agg_trade_id); it != positions.end()) {
      StoredTick& old = ticks[it->second];
      if (old.time_ms != r.time_ms || old.agg_trade_id != r.agg_trade_id) broken = true;
      old = r;
    } else {
      if (!ticks.empty() && tick_less(r, ticks.back())) broken = true;
      positions.emplace(r.agg_trade_id, ticks.size());
      ticks.push_back(r);
    }
  }
  if (broken) {
    std::stable_sort(ticks.begin(), ticks.end(), tick_less);
    rebuild_positions(positions, ticks);
  }
}

}  // namespace

std::uint64_t TickStoreCache::take_stamp() {
  next_stamp_ = next_stamp_ == std::numeric_limits<std::uint64_t>::max() ? 1 : next_stamp_ + 1;
  return next_stamp_;
}

void TickStoreCache::sub_cost(std::uint64_t c) { total_cost_ = c > total_cost_ ? 0 : total_cost_ - c; }

std::shared_ptr<std::mutex> TickStoreCache::load_lock(const fs::path& path) {
  std::lock_guard lk(mu_);
  std::erase_if(load_locks_, [](const auto& kv) { return kv.second.expired(); });
  auto& slot = load_locks_[path];
  if (auto lock = slot.lock()) return lock;
  auto lock = std::make_shared<std::mutex>();
  slot = lock;
  return lock;
}

void TickStoreCache::evict_to_budget() {
  while (total_cost_ > budget()) {
    auto s = oldest(shard_entries_);
    auto w = oldest(wal_views_);
    bool have_s = s != shard_entries_.end(), have_w = w != wal_views_.end();
    if (!have_s && !have_w) return;
    if (have_s && (!have_w || s->second.stamp <= w->second.stamp)) {
      sub_cost(s->second.cost);
      shard_entries_.erase(s);
    } else {
      sub_cost(w->second.cost);
      wal_views_.erase(w);
    }
  }
}

Result<ShardLoad> TickStoreCache::load_shard(const fs::path& path) {
  auto cached = [&](const FileStat& st) -> std::optional<ShardLoad> {
    std::lock_guard lk(mu_);
    std::uint64_t stamp = take_stamp();
    auto it = shard_entries_.find(path);
    if (it == shard_entries_.end() || it->second.stat != st) return std::nullopt;
    it->second.stamp = stamp;
    return ShardLoad{it->second.ticks, st.len, true};
  };
  auto first = stat_file(path);
  if (!first) return fail(first.error());
  if (auto hit = cached(*first)) return std::move(*hit);

  auto lock = load_lock(path);
  std::lock_guard load(*lock);
  auto second = stat_file(path);
  if (!second) return fail(second.error());
  if (auto hit = cached(*second)) return std::move(*hit);
  auto decoded = TickChunk::read_file(path, *fs_);
  if (!decoded) return fail(decoded.error());
  SharedTicks ticks = std::make_shared<const std::vector<StoredTick>>(std::move(*decoded));
  // A file replaced while it was decoded is served once but not kept.
  if (auto third = stat_file(path); third && *third == *second) insert_shard(path, ticks, *second);
  return ShardLoad{std::move(ticks), second->len, false};
}

void TickStoreCache::insert_shard(const fs::path& path, SharedTicks ticks, const FileStat& stat) {
  std::uint64_t cost = saturating_mul(kTickCost, ticks->size());
  std::lock_guard lk(mu_);
  if (cost > budget()) return;
  std::uint64_t stamp = take_stamp();
  if (auto it = shard_entries_.find(path); it != shard_entries_.end()) {
    sub_cost(it->second.cost);
    shard_entries_.erase(it);
  }
  saturating_add_to(total_cost_, cost);
  shard_entries_.emplace(path, ShardEntry{std::move(ticks), stat, cost, stamp});
  evict_to_budget();
}

void TickStoreCache::evict_shard(const fs::path& path) {
  std::lock_guard lk(mu_);
  if (auto it = shard_entries_.find(path); it != shard_entries_.end()) {
    sub_cost(it->second.cost);
    shard_entries_.erase(it);
  }
}

void TickStoreCache::set_budget(std::uint64_t bytes) {
  std::lock_guard lk(mu_);
  budget_ = std::clamp(bytes, kMinBudget, kMaxBudget);
  evict_to_budget();
}

std::uint64_t TickStoreCache::total_cost() const {
  std::lock_guard lk(mu_);
  return total_cost_;
}

bool TickStoreCache::holds_shard(const fs::path& path) const {
  std::lock_guard lk(mu_);
  return shard_entries_.contains(path);
}

bool TickStoreCache::holds_wal_view(const fs::path& path) const {
  std::lock_guard lk(mu_);
  return wal_views_.contains(path);
}

Result<void> TickStoreCache::rebuild_view(WalView& view, std::uint64_t hour_ms, File& file,
                                          const SharedTicks& base, TickReadStats& stats) {
  std::uint64_t n = view.stat.len < kWalHeaderBytes ? 0 : (view.stat.len - kWalHeaderBytes) / kTickBytes;
  view.valid_len = kWalHeaderBytes + kTickBytes * n;
  view.has_base = base != nullptr;
  view.base = base;
  view.ticks = std::make_shared<std::vector<StoredTick>>(base ? dedupe_later_wins(*base) : std::vector<StoredTick>{});
  view.has_zero_id = std::any_of(view.ticks->begin(), view.ticks->end(), [](const auto& t) { return t.agg_trade_id == 0; });
  rebuild_positions(view.positions, *view.ticks);
  // A file without one whole record holds nothing committed yet.
  if (n > 0) {
    char head[kWalHeaderBytes];
    auto got = file.read_at(0, head);
    if (!got) return fail(got.error());
    saturating_add_to(stats.disk_bytes, kWalHeaderBytes);
    if (*got != kWalHeaderBytes || std::string_view(head, kWalHeaderBytes) != "QVW1") return fail(bad_magic());
    std::vector<StoredTick> records;
    auto read = read_wal_records(file, n, hour_ms, records);
    if (!read) return fail(read.error());
    if (*read != n) return fail(StorageError::io(std::make_error_code(std::errc::io_error), "tick WAL shrank while read"));
    saturating_add_to(stats.disk_bytes, kTickBytes * n);
    saturating_add_to(stats.decoded_ticks, n);
    saturating_add_to(stats.wal_decoded, n);
    apply_records(*view.ticks, view.positions, view.has_zero_id, records);
  }
  view.cost = saturating_mul(kTickCost, view.ticks->size());
  saturating_add_to(view.cost, saturating_mul(kSlotCost, view.positions.bucket_count()));
  return {};
}

Result<SharedTicks> TickStoreCache::load_wal_hour(const fs::path& path, std::uint64_t hour_ms, const SharedTicks& base,
                                                  TickReadStats& stats) {
  auto lock = load_lock(path);
  std::lock_guard load(*lock);
  std::optional<WalView> view;
  {
    std::lock_guard lk(mu_);
    if (auto it = wal_views_.find(path); it != wal_views_.end()) {
      sub_cost(it->second.cost);
      view = std::move(it->second);
      wal_views_.erase(it);
    }
  }
  auto file = fs_->open(path, false);
  if (!file) return fail(file.error());
  auto st = file->stat();
  if (!st) return fail(st.error());
  bool same_base = view && view->has_base == (base != nullptr) &&
                   (!base || (!view->base.owner_before(base) && !base.owner_before(view->base)));
  if (view && same_base && view->stat == *st) {
    saturating_add_to(stats.cache_hits, 1);
    saturating_add_to(stats.wal_hits, 1);
    saturating_add_to(stats.cache_ticks, view->ticks->size());
    saturating_add_to(stats.served_bytes, st->len);
  } else {
    view.emplace();
    view->stat = *st;
    if (auto r = rebuild_view(*view, hour_ms, *file, base, stats); !r) return fail(r.error());
  }
  SharedTicks out = view->ticks;
  std::lock_guard lk(mu_);
  if (view->cost <= budget()) {
    view->stamp = take_stamp();
    saturating_add_to(total_cost_, view->cost);
    wal_views_.insert_or_assign(path, std::move(*view));
    evict_to_budget();
  }
  return out;
}

}  // namespace qv::storage
