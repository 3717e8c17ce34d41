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
  auto payload = decompress_frame_scratch(frame);
  if (!payload) return fail(StorageError::encoding(payload.error().text));
  std::string_view p = *payload;
  if (p.size() < 12) return fail(StorageError::encoding("unexpected end of input"));
  std::uint32_t version = static_cast<std::uint32_t>(get_u64(p.data()) & 0xffffffffu);
  std::uint64_t n = get_u64(p.data() + 4);
  std::size_t avail = (p.size() - 12) / kTickBytes;
  if (n > avail) return fail(StorageError::encoding("unexpected end of input"));
  std::vector<StoredTick> ticks;
  ticks.reserve(static_cast<std::size_t>(n));
  const char* at = p.data() + 12;
  for (std::uint64_t i = 0; i < n; ++i, at += kTickBytes) {
    auto side = static_cast<unsigned char>(at[32]);
    if (side > 1) [[unlikely]]
      return fail(StorageError::encoding(fmt::format("invalid value: {}, expected a boolean", side)));
    ticks.push_back(read_tick_record(at));
  }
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

}  // namespace

void append_tick_record(std::string& out, const StoredTick& t) {
  char rec[kTickBytes];
  put_u64(rec, t.time_ms);
  put_u64(rec + 8, t.agg_trade_id);
  put_u64(rec + 16, static_cast<std::uint64_t>(t.price_units));
  put_u64(rec + 24, t.qty_units);
  rec[32] = t.is_sell ? 1 : 0;
  out.append(rec, kTickBytes);
}

StoredTick read_tick_record(const char* p) {
  return StoredTick{get_u64(p), get_u64(p + 8), static_cast<std::int64_t>(get_u64(p + 16)), get_u64(p + 24),
                    p[32] != 0};
}

Result<std::string> TickChunk::encode(const std::vector<StoredTick>& ticks) {
  std::string payload;
  payload.reserve(12 + kTickBytes * ticks.size());
  char head[12];
  std::uint32_t version = 2;
  for (int i = 0; i < 4; ++i) head[i] = static_cast<char>((version >> (8 * i)) & 0xff);
  put_u64(head + 4, ticks.size());
  payload.append(head, 12);
  for (const auto& t : ticks) append_tick_record(payload, t);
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
