#include "storage/tick_chunk.hpp"

#include "base/numbers.hpp"
#include "storage/chunk.hpp"

#include <algorithm>
#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <utility>

namespace qv::storage {
namespace {

constexpr std::string_view kMagic = "QVT1";

void put_u64(char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
std::uint64_t get_u64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// Reads version, n and the n ticks from the payload as its pieces arrive,
// straight into the result: records cut by a piece boundary are put
// together in a small carry buffer. Bytes after the n-th tick are not read.
class TickPayloadReader {
 public:
  TickPayloadReader(std::optional<std::size_t> declared, std::size_t frame_bytes)
      : declared_(declared), frame_bytes_(frame_bytes) {}

  void feed(std::string_view piece) {
    seen_ += piece.size();
    while (!piece.empty() && !bad_) {
      if (head_have_ < kHeadBytes) {
        std::size_t k = std::min(kHeadBytes - head_have_, piece.size());
        std::memcpy(head_ + head_have_, piece.data(), k);
        head_have_ += k;
        piece.remove_prefix(k);
        if (head_have_ == kHeadBytes) start();
        continue;
      }
      if (ticks_.size() == n_) return;
      if (carry_have_ > 0) {
        std::size_t k = std::min(kTickBytes - carry_have_, piece.size());
        std::memcpy(carry_ + carry_have_, piece.data(), k);
        carry_have_ += k;
        piece.remove_prefix(k);
        if (carry_have_ == kTickBytes) {
          carry_have_ = 0;
          take(carry_);
        }
        continue;
      }
      std::size_t whole = static_cast<std::size_t>(
          std::min<std::uint64_t>(piece.size() / kTickBytes, n_ - ticks_.size()));
      const char* at = piece.data();
      for (std::size_t i = 0; i < whole && !bad_; ++i, at += kTickBytes) take(at);
      piece.remove_prefix(whole * kTickBytes);
      if (ticks_.size() < n_ && piece.size() < kTickBytes) {
        std::memcpy(carry_, piece.data(), piece.size());
        carry_have_ = piece.size();
        return;
      }
    }
  }

  // The ticks once the whole payload went through feed(); the version
  // check comes after the records, as for every chunk.
  Result<std::vector<StoredTick>> finish() {
    if (head_have_ < kHeadBytes || n_ > (seen_ - kHeadBytes) / kTickBytes)
      return fail(StorageError::encoding("unexpected end of input"));
    if (bad_) return fail(std::move(*bad_));
    if (version_ == 2) return std::move(ticks_);
    if (version_ == 1) {
      for (auto& t : ticks_) {
        double scaled = round_half_away(static_cast<double>(t.qty_units) * 100000000.0);
        std::int64_t v = saturating_cast<std::int64_t>(scaled);
        t.qty_units = v > 0 ? static_cast<std::uint64_t>(v) : 0;
      }
      return std::move(ticks_);
    }
    return fail(StorageError::corrupt(fmt::format("unsupported tick chunk version {}", version_)));
  }

 private:
  static constexpr std::size_t kHeadBytes = kTickPayloadHeadBytes;
  // The claimed count is trusted up front for at most this much memory, or
  // for what the frame declares when that is within kMaxTrustedRatio times
  // the compressed bytes at hand; beyond, the list grows as ticks arrive.
  static constexpr std::uint64_t kMaxBlindReserve = (std::uint64_t{1} << 20) / sizeof(StoredTick);
  static constexpr std::uint64_t kMaxTrustedRatio = 64;

  void start() {
    version_ = static_cast<std::uint32_t>(get_u64(head_) & 0xffffffffu);
    n_ = get_u64(head_ + 4);
    std::uint64_t room = kMaxBlindReserve;
    if (declared_ && *declared_ / kMaxTrustedRatio <= frame_bytes_)
      room = std::max(room, (*declared_ - std::min(*declared_, kHeadBytes)) / kTickBytes);
    ticks_.reserve(static_cast<std::size_t>(std::min(n_, room)));
  }

  void take(const char* at) {
    auto side = static_cast<unsigned char>(at[32]);
    if (side > 1) [[unlikely]] {
      bad_ = StorageError::encoding(fmt::format("invalid value: {}, expected a boolean", side));
      return;
    }
    ticks_.push_back(read_tick_record(at));
  }

  std::optional<std::size_t> declared_;
  std::size_t frame_bytes_;
  std::uint64_t seen_ = 0;
  char head_[kHeadBytes] = {};
  std::size_t head_have_ = 0;
  char carry_[kTickBytes] = {};
  std::size_t carry_have_ = 0;
  std::uint32_t version_ = 0;
  std::uint64_t n_ = 0;
  std::vector<StoredTick> ticks_;
  std::optional<StorageError> bad_;
};

Result<std::vector<StoredTick>> decode_payload(std::string_view frame) {
  TickPayloadReader reader(frame_content_size(frame), frame.size());
  auto r = stream_frame(frame, kMaxPayloadBytes, [&](std::string_view piece) { reader.feed(piece); });
  if (!r) return fail(StorageError::encoding(r.error().text));
  return reader.finish();
}

// Writes the 33-byte record at `p`; returns the end.
char* put_tick_record(char* p, const StoredTick& t) {
  put_u64(p, t.time_ms);
  put_u64(p + 8, t.agg_trade_id);
  put_u64(p + 16, static_cast<std::uint64_t>(t.price_units));
  put_u64(p + 24, t.qty_units);
  p[32] = t.is_sell ? 1 : 0;
  return p + kTickBytes;
}

}  // namespace

void append_tick_record(std::string& out, const StoredTick& t) {
  char rec[kTickBytes];
  put_tick_record(rec, t);
  out.append(rec, kTickBytes);
}

StoredTick read_tick_record(const char* p) {
  return StoredTick{get_u64(p), get_u64(p + 8), static_cast<std::int64_t>(get_u64(p + 16)), get_u64(p + 24),
                    p[32] != 0};
}

namespace {

// Version 2 and the count, little-endian, at the start of a payload.
void put_payload_head(char* p, std::uint64_t n) {
  constexpr std::uint32_t version = 2;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((version >> (8 * i)) & 0xff);
  put_u64(p + 4, n);
}

}  // namespace

Result<std::string> TickChunk::encode(const std::vector<StoredTick>& ticks) {
  // The payload lives only until it is compressed: a per-thread buffer
  // (see kKeptScratchBytes) spares an allocation per chunk.
  thread_local std::string payload;
  payload.resize_and_overwrite(kTickPayloadHeadBytes + kTickBytes * ticks.size(), [&](char* p, std::size_t size) {
    put_payload_head(p, ticks.size());
    char* at = p + kTickPayloadHeadBytes;
    for (const auto& t : ticks) at = put_tick_record(at, t);
    return size;
  });
  auto out = compress_chunk(kMagic, payload);
  trim_scratch(payload);
  return out;
}

Result<std::string> encode_tick_payload(std::string& payload) {
  if (payload.size() < kTickPayloadHeadBytes || (payload.size() - kTickPayloadHeadBytes) % kTickBytes != 0)
    return fail(StorageError::encoding("tick payload is not whole records"));
  put_payload_head(payload.data(), (payload.size() - kTickPayloadHeadBytes) / kTickBytes);
  return compress_chunk(kMagic, payload);
}

Result<std::vector<StoredTick>> TickChunk::decode(std::string_view bytes) {
  if (bytes.size() < 8) return fail(StorageError::corrupt("tick chunk too small"));
  if (bytes.substr(0, 4) != kMagic) return fail(StorageError::corrupt("bad tick chunk magic"));
  return decode_payload(bytes.substr(4));
}

Result<std::vector<StoredTick>> TickChunk::read_file(const fs::path& path, FileSystem& fs) {
  auto bytes = fs.read_file(path, kMaxFileBytes);
  if (!bytes) return fail(bytes.error());
  if (bytes->size() < 4)
    return fail(StorageError::io(std::make_error_code(std::errc::io_error), "unexpected end of file"));
  if (std::string_view(*bytes).substr(0, 4) != kMagic) return fail(StorageError::corrupt("bad tick chunk magic"));
  return decode_payload(std::string_view(*bytes).substr(4));
}

Result<TickShardHead> read_tick_shard_head(const fs::path& path, FileSystem& fs) {
  auto file = fs.open(path, false);
  if (!file) return fail(file.error());
  auto len = file->size();
  if (!len) return fail(len.error());
  // The magic and a zstd frame header (at most 18 bytes).
  char head[4 + 18] = {};
  std::size_t have = 0;
  while (have < sizeof head) {
    auto got = file->read_at(have, std::span<char>(head + have, sizeof head - have));
    if (!got) return fail(got.error());
    if (*got == 0) break;
    have += *got;
  }
  if (have < 4 || std::string_view(head, 4) != kMagic) return fail(StorageError::corrupt("bad tick chunk magic"));
  TickShardHead out{*len, std::nullopt};
  auto declared = frame_content_size(std::string_view(head + 4, have - 4));
  if (declared && *declared >= kTickPayloadHeadBytes && (*declared - kTickPayloadHeadBytes) % kTickBytes == 0)
    out.count = (*declared - kTickPayloadHeadBytes) / kTickBytes;
  return out;
}

namespace {

// Whether the ticks already are what de-duplication would give: identities
// strictly ascending (so none repeats) and in shard order.
bool already_deduped(std::span<const StoredTick> ticks) {
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    if (!follows_deduped(ticks[i - 1], ticks[i])) return false;
  }
  return true;
}

// (order key, position) of every tick of the lists taken as one, sorted.
// Lists are mostly ordered already, so the ordered prefix is kept and only
// the rest is sorted and merged in.
std::vector<std::pair<std::uint64_t, std::size_t>> sorted_keys(std::span<const std::span<const StoredTick>> lists) {
  std::vector<std::pair<std::uint64_t, std::size_t>> keys;
  std::size_t n = 0;
  for (const auto& l : lists) n += l.size();
  keys.reserve(n);
  for (const auto& l : lists)
    for (const auto& t : l) keys.emplace_back(tick_order_key(t), keys.size());
  auto mid = std::is_sorted_until(keys.begin(), keys.end());
  if (mid != keys.end()) {
    std::sort(mid, keys.end());
    std::inplace_merge(keys.begin(), mid, keys.end());
  }
  return keys;
}

// Hands `keep` the position that stays of each trade, in identity order: of
// one trade's ticks the last position. The order key comes first in the
// identity, so only ticks sharing an order key (mostly repeats of one trade,
// rarely different trades whose fields mix alike) are told apart by their
// whole identity.
template <class At, class Keep>
void each_survivor(const std::vector<std::pair<std::uint64_t, std::size_t>>& keys, const At& at, const Keep& keep) {
  std::vector<std::pair<TickIdentity, std::size_t>> run;
  for (std::size_t i = 0, j = 0; i < keys.size(); i = j) {
    j = i + 1;
    while (j < keys.size() && keys[j].first == keys[i].first) ++j;
    if (j - i == 1) {
      keep(keys[i].second);
      continue;
    }
    run.clear();
    for (std::size_t k = i; k < j; ++k) run.emplace_back(tick_identity(at(keys[k].second)), keys[k].second);
    std::sort(run.begin(), run.end());
    for (std::size_t k = 0; k < run.size(); ++k)
      if (k + 1 == run.size() || run[k + 1].first != run[k].first) keep(run[k].second);
  }
}

// The tick at a position of the lists taken as one.
const StoredTick& tick_at(std::span<const std::span<const StoredTick>> lists, std::size_t i) {
  for (const auto& l : lists) {
    if (i < l.size()) return l[i];
    i -= l.size();
  }
  std::unreachable();
}

// Of one trade's ticks the last position stays; the survivors come in
// identity order and are then put in shard order stably (ties keep identity
// order).
std::vector<StoredTick> dedupe_lists(std::span<const std::span<const StoredTick>> lists) {
  auto keys = sorted_keys(lists);
  auto at = [&](std::size_t i) -> const StoredTick& { return tick_at(lists, i); };
  std::vector<StoredTick> out;
  out.reserve(keys.size());
  each_survivor(keys, at, [&](std::size_t i) { out.push_back(at(i)); });
  if (!std::is_sorted(out.begin(), out.end(), tick_less)) std::stable_sort(out.begin(), out.end(), tick_less);
  return out;
}

}  // namespace

std::vector<StoredTick> merge_later_wins(std::initializer_list<std::span<const StoredTick>> lists) {
  std::span<const std::span<const StoredTick>> all(lists.begin(), lists.size());
  std::size_t filled = 0;
  for (const auto& l : all) filled += l.empty() ? 0 : 1;
  if (filled == 1) {
    auto one = *std::find_if(all.begin(), all.end(), [](const auto& l) { return !l.empty(); });
    if (already_deduped(one)) return {one.begin(), one.end()};
  }
  return dedupe_lists(all);
}

std::vector<StoredTick> dedupe_later_wins(std::vector<StoredTick> ticks) {
  if (already_deduped(ticks)) return ticks;
  std::span<const StoredTick> one(ticks);
  return dedupe_lists({&one, 1});
}

std::size_t distinct_identities(std::span<const StoredTick> ticks) {
  if (already_deduped(ticks)) return ticks.size();
  std::size_t n = 0;
  each_survivor(sorted_keys({&ticks, 1}), [&](std::size_t i) -> const StoredTick& { return ticks[i]; },
                [&](std::size_t) { ++n; });
  return n;
}

namespace {

Result<void> store_tick_chunk(const fs::path& path, const Result<std::string>& bytes, FileSystem& fs, Durability d) {
  if (!bytes) return fail(bytes.error());
  return fs.replace_file(path, tmp_replacing_extension(path), *bytes, d);
}

}  // namespace

Result<void> write_tick_chunk_file(const fs::path& path, const std::vector<StoredTick>& ticks, FileSystem& fs,
                                   Durability d) {
  return store_tick_chunk(path, TickChunk::encode(ticks), fs, d);
}

Result<void> write_tick_payload_file(const fs::path& path, std::string& payload, FileSystem& fs, Durability d) {
  return store_tick_chunk(path, encode_tick_payload(payload), fs, d);
}

}  // namespace qv::storage
