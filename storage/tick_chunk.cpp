#include "storage/tick_chunk.hpp"

#include "base/numbers.hpp"
#include "storage/chunk.hpp"

#include <algorithm>
#include <fmt/format.h>

#include <cstring>
#include <optional>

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

Result<std::vector<StoredTick>> decode_payload(std::string_view frame) {
  std::uint32_t version = 0;
  std::vector<StoredTick> ticks;
  std::optional<StorageError> bad;
  auto parse = [&](std::string_view p) {
    if (p.size() < 12) {
      bad = StorageError::encoding("unexpected end of input");
      return;
    }
    version = static_cast<std::uint32_t>(get_u64(p.data()) & 0xffffffffu);
    std::uint64_t n = get_u64(p.data() + 4);
    if (n > (p.size() - 12) / kTickBytes) {
      bad = StorageError::encoding("unexpected end of input");
      return;
    }
    ticks.reserve(static_cast<std::size_t>(n));
    const char* at = p.data() + 12;
    for (std::uint64_t i = 0; i < n; ++i, at += kTickBytes) {
      auto side = static_cast<unsigned char>(at[32]);
      if (side > 1) [[unlikely]] {
        bad = StorageError::encoding(fmt::format("invalid value: {}, expected a boolean", side));
        return;
      }
      ticks.push_back(read_tick_record(at));
    }
  };
  auto r = with_frame_payload(frame, kMaxPayloadBytes, parse);
  if (!r) return fail(StorageError::encoding(r.error().text));
  if (bad) return fail(std::move(*bad));
  if (version == 2) return ticks;
  if (version == 1) {
    for (auto& t : ticks) {
      double scaled = round_half_away(static_cast<double>(t.qty_units) * 100000000.0);
      std::int64_t v = saturating_cast<std::int64_t>(scaled);
      t.qty_units = v > 0 ? static_cast<std::uint64_t>(v) : 0;
    }
    return ticks;
  }
  return fail(StorageError::corrupt(fmt::format("unsupported tick chunk version {}", version)));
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

Result<std::string> TickChunk::encode(const std::vector<StoredTick>& ticks) {
  // The payload lives only until it is compressed: a per-thread buffer
  // (see kKeptScratchBytes) spares an allocation per chunk.
  thread_local std::string payload;
  payload.resize_and_overwrite(12 + kTickBytes * ticks.size(), [&](char* p, std::size_t size) {
    std::uint32_t version = 2;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((version >> (8 * i)) & 0xff);
    put_u64(p + 4, ticks.size());
    char* at = p + 12;
    for (const auto& t : ticks) at = put_tick_record(at, t);
    return size;
  });
  auto out = compress_chunk(kMagic, payload);
  trim_scratch(payload);
  return out;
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

std::vector<StoredTick> dedupe_later_wins(const std::vector<StoredTick>& ticks) {
  std::vector<std::pair<std::uint64_t, std::size_t>> keys;
  keys.reserve(ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) keys.emplace_back(tick_identity_key(ticks[i]), i);
  std::sort(keys.begin(), keys.end());
  std::vector<StoredTick> out;
  out.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (i + 1 == keys.size() || keys[i + 1].first != keys[i].first) out.push_back(ticks[keys[i].second]);
  std::stable_sort(out.begin(), out.end(), tick_less);
  return out;
}

Result<void> write_tick_chunk_file(const fs::path& path, const std::vector<StoredTick>& ticks, FileSystem& fs,
                                   Durability d) {
  auto bytes = TickChunk::encode(ticks);
  if (!bytes) return fail(bytes.error());
  return fs.replace_file(path, tmp_replacing_extension(path), *bytes, d);
}

}  // namespace qv::storage
