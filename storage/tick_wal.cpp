#include "storage/tick_wal.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "storage/chunk.hpp"
#include "storage/keys.hpp"
#include "storage/tick_chunk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace qv::storage {
namespace {

constexpr std::string_view kMagic = "QVW1";
constexpr std::string_view kTarget = log_target::kStorageTickStore;

bool in_hour(std::uint64_t t, std::uint64_t hour_ms) { return t >= hour_ms && t < saturating_add(hour_ms, kHourMs); }

StorageError crosses_hour() { return StorageError::corrupt("tick WAL record crosses its UTC hour"); }

std::uint64_t whole_records(std::uint64_t len) { return len < kWalHeaderBytes ? 0 : (len - kWalHeaderBytes) / kTickBytes; }

}  // namespace

fs::path wal_path(const fs::path& series_dir, std::uint64_t hour_ms) {
  return series_dir / fmt::format("active-{}.qvw", hour_ms);
}

Result<void> append_wal_batch(const fs::path& series_dir, std::uint64_t hour_ms, const std::vector<StoredTick>& ticks,
                              FileSystem& fs) {
  for (const auto& t : ticks)
    if (!in_hour(t.time_ms, hour_ms)) return fail(StorageError::corrupt("live tick WAL batch crosses its UTC hour"));
  auto file = fs.open(wal_path(series_dir, hour_ms), true);
  if (!file) return fail(file.error());
  // The length comes from the open file, so a failed look-up can never
  // put a second header in the middle of the records.
  auto len = file->size();
  if (!len) return fail(len.error());
  if (whole_records(*len) == 0) {
    // Nothing committed yet: start the file afresh.
    if (*len != 0) {
      if (auto r = file->truncate(0); !r) return r;
    }
    if (auto r = file->write_all(kMagic); !r) return r;
  } else {
    std::array<char, 4> head{};
    auto n = file->read_at(0, head);
    if (!n) return fail(n.error());
    if (*n != 4 || std::string_view(head.data(), 4) != kMagic) return fail(StorageError::corrupt("bad tick WAL magic"));
    std::uint64_t whole = kWalHeaderBytes + kTickBytes * whole_records(*len);
    if (whole != *len) {
      if (auto r = file->truncate(whole); !r) return r;
    }
  }
  std::string buf;
  buf.reserve(kTickBytes * ticks.size());
  for (const auto& t : ticks) append_tick_record(buf, t);
  if (auto r = file->write_all(buf); !r) return r;
  return file->sync();
}

Result<std::uint64_t> read_wal_records(File& file, std::uint64_t n, std::uint64_t hour_ms,
                                       std::vector<StoredTick>& out) {
  // Read through a small reused buffer straight into `out`, so the records
  // are touched once and the file is never held whole.
  constexpr std::size_t kPieceRecords = 8192;
  thread_local std::unique_ptr<char[]> buf(new char[kPieceRecords * kTickBytes]);
  out.reserve(out.size() + static_cast<std::size_t>(n));
  std::uint64_t done = 0;
  while (done < n) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, kPieceRecords)) * kTickBytes;
    std::size_t have = 0;
    while (have < want) {
      auto got = file.read_at(kWalHeaderBytes + done * kTickBytes + have, std::span<char>(buf.get() + have, want - have));
      if (!got) return fail(got.error());
      if (*got == 0) break;  // shrank while read
      have += *got;
    }
    const char* p = buf.get();
    for (std::size_t i = 0; i < have / kTickBytes; ++i, p += kTickBytes) {
      StoredTick t = read_tick_record(p);
      if (!in_hour(t.time_ms, hour_ms)) return fail(crosses_hour());
      out.push_back(t);
    }
    done += have / kTickBytes;
    if (have < want) break;
  }
  return done;
}

namespace {

// An open WAL file and its count of whole records, its magic checked when it
// has any.
struct OpenWal {
  File file;
  std::uint64_t records = 0;
};

Result<OpenWal> open_wal(const fs::path& path, FileSystem& fs) {
  auto file = fs.open(path, false);
  if (!file) return fail(file.error());
  auto len = file->size();
  if (!len) return fail(len.error());
  if (*len > kMaxFileBytes) return fail(StorageError::io(std::make_error_code(std::errc::file_too_large)));
  std::uint64_t n = whole_records(*len);
  if (n == 0) return OpenWal{std::move(*file), 0};  // nothing committed
  std::array<char, kWalHeaderBytes> head{};
  auto got = file->read_at(0, head);
  if (!got) return fail(got.error());
  if (*got != head.size() || std::string_view(head.data(), head.size()) != kMagic)
    return fail(StorageError::corrupt("bad tick WAL magic"));
  std::uint64_t rest = (*len - kWalHeaderBytes) % kTickBytes;
  if (rest != 0)
    QV_LOG_WARN(kTarget, "tick WAL {} has a torn final record; ignoring {} bytes", path.string(), rest);
  return OpenWal{std::move(*file), n};
}

}  // namespace

Result<std::vector<StoredTick>> parse_tick_wal(const fs::path& path, std::uint64_t hour_ms, FileSystem& fs) {
  auto wal = open_wal(path, fs);
  if (!wal) return fail(wal.error());
  std::vector<StoredTick> ticks;
  if (auto r = read_wal_records(wal->file, wal->records, hour_ms, ticks); !r) return fail(r.error());
  return ticks;
}

Result<WalPayload> read_wal_payload(const fs::path& path, std::uint64_t hour_ms, std::size_t head_bytes,
                                    FileSystem& fs) {
  auto wal = open_wal(path, fs);
  if (!wal) return fail(wal.error());
  WalPayload out;
  std::size_t want = static_cast<std::size_t>(kTickBytes * wal->records);
  std::size_t have = 0;
  std::optional<StorageError> error;
  out.payload.resize_and_overwrite(head_bytes + want, [&](char* p, std::size_t) {
    std::memset(p, 0, head_bytes);
    char* body = p + head_bytes;
    while (have < want) {
      auto got = wal->file.read_at(kWalHeaderBytes + have, std::span<char>(body + have, want - have));
      if (!got) {
        error = got.error();
        return std::size_t{0};
      }
      if (*got == 0) break;  // shrank while read
      have += *got;
    }
    have -= have % kTickBytes;
    return head_bytes + have;
  });
  if (error) return fail(std::move(*error));
  out.records = have / kTickBytes;
  char* at = out.payload.data() + head_bytes;
  StoredTick prev{};
  for (std::uint64_t i = 0; i < out.records; ++i, at += kTickBytes) {
    StoredTick t = read_tick_record(at);
    if (!in_hour(t.time_ms, hour_ms)) return fail(crosses_hour());
    at[32] = t.is_sell ? 1 : 0;
    if (i == 0) {
      out.first_ms = t.time_ms;
    } else if (!follows_deduped(prev, t)) {
      out.in_shard_order = false;
    }
    out.last_ms = t.time_ms;
    prev = t;
  }
  return out;
}

Result<std::vector<WalFileEntry>> list_wal_files(const fs::path& series_dir) {
  std::vector<WalFileEntry> out;
  std::error_code ec;
  if (!fs::exists(series_dir, ec)) return out;
  fs::directory_iterator it(series_dir, ec);
  if (ec) return fail(StorageError::io(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(StorageError::io(ec));
    std::error_code sec;
    auto st = it->symlink_status(sec);
    if (sec || !fs::is_regular_file(st)) continue;
    std::string name = it->path().filename().string();
    constexpr std::string_view pre = "active-", suf = ".qvw";
    if (name.size() < 12 || !name.starts_with(pre) || !name.ends_with(suf)) continue;
    std::string_view mid = std::string_view(name).substr(pre.size(), name.size() - pre.size() - suf.size());
    if (!mid.empty() && mid.front() == '+') mid.remove_prefix(1);
    if (mid.empty() || !std::all_of(mid.begin(), mid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    auto v = read_u64_text(mid);
    if (!v) continue;
    out.push_back({*v, it->path()});
  }
  if (ec) return fail(StorageError::io(ec));
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.hour_ms < b.hour_ms; });
  return out;
}

Result<std::optional<WalFileSummary>> wal_file_summary(const fs::path& path, std::uint64_t hour_ms, FileSystem& fs) {
  auto file = fs.open(path, false);
  if (!file) return fail(file.error());
  auto len = file->size();
  if (!len) return fail(len.error());
  std::uint64_t n = whole_records(*len);
  if (n == 0) return std::optional<WalFileSummary>{};
  std::array<char, kWalHeaderBytes + kTickBytes> head{};
  auto got = file->read_at(0, head);
  if (!got) return fail(got.error());
  if (*got < 4 || std::string_view(head.data(), 4) != kMagic) return fail(StorageError::corrupt("bad tick WAL magic"));
  std::array<char, kTickBytes> last{};
  auto got_last = file->read_at(kWalHeaderBytes + kTickBytes * (n - 1), last);
  if (!got_last) return fail(got_last.error());
  if (*got != head.size() || *got_last != last.size())
    return fail(StorageError::io(std::make_error_code(std::errc::io_error), "unexpected end of file"));
  std::uint64_t a = read_tick_record(head.data() + 4).time_ms;
  std::uint64_t b = read_tick_record(last.data()).time_ms;
  if (!in_hour(a, hour_ms) || !in_hour(b, hour_ms)) return fail(crosses_hour());
  return WalFileSummary{std::min(a, b), std::max(a, b), n, *len};
}

Result<void> remove_wal_file(const fs::path& series_dir, std::uint64_t hour_ms, FileSystem& fs) {
  auto r = fs.remove_file(wal_path(series_dir, hour_ms));
  if (!r) return fail(r.error());
  return {};
}

}  // namespace qv::storage
