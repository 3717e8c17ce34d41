#include "storage/index.hpp"

#include "storage/chunk.hpp"

#include <fmt/format.h>

namespace qv::storage {
namespace {

template <class M>
std::uint32_t& count_of(M& m);
template <>
std::uint32_t& count_of(ShardMeta& m) { return m.bar_count; }
template <>
std::uint32_t& count_of(TickShardMeta& m) { return m.tick_count; }
template <>
std::uint32_t& count_of(MetricShardMeta& m) { return m.point_count; }
template <>
std::uint32_t& count_of(ObShardMeta& m) { return m.sample_count; }

template <class M>
std::string& name_of(M& m) {
  return const_cast<std::string&>(shard_name(m));
}

template <class M>
std::size_t shards_size(const std::vector<M>& list) {
  std::size_t n = 8;
  for (const auto& m : list) n += 44 + shard_name(m).size() + m.file_name.size();
  return n;
}

template <class M>
void encode_shards(Writer& w, const std::vector<M>& list) {
  w.u64(list.size());
  for (const auto& m : list) {
    w.text(shard_name(m));
    w.u64(m.start_ms);
    w.u64(m.end_ms);
    w.u32(count_of(const_cast<M&>(m)));
    w.text(m.file_name);
    w.u64(m.bytes);
  }
}

template <class M>
std::vector<M> decode_shards(Reader& r) {
  std::uint64_t n = r.count();
  std::vector<M> out;
  if (!r.ok()) return out;
  out.reserve(Reader::reserve_for(n, sizeof(M)));
  for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
    M m;
    name_of(m) = r.text();
    m.start_ms = r.u64();
    m.end_ms = r.u64();
    count_of(m) = r.u32();
    m.file_name = r.text();
    m.bytes = r.u64();
    if (r.ok()) out.push_back(std::move(m));
  }
  return out;
}

// Reads and decodes an index file; decode failures are "invalid data" I/O errors.
template <class Index, class DecodeFn>
Result<Index> read_index(const fs::path& path, FileSystem& fs, DecodeFn decode_fn) {
  auto bytes = fs.read_file(path, kMaxFileBytes);
  if (!bytes) return fail(bytes.error());
  Reader r(*bytes);
  Index index = decode_fn(r);
  if (!r.ok()) return fail(StorageError::invalid_data(r.error()));
  return index;
}

Result<void> write_index_tmp(const fs::path& path, const std::string& bytes, FileSystem& fs, Durability d) {
  return fs.replace_file(path, tmp_replacing_extension(path), bytes, d);
}

// Tick and order-book indexes share one layout: key, retention days, shards.
template <class Index>
std::string instrument_index_bytes(const Index& index) {
  Writer w(4 + index.key.encoded_size() + 4 + shards_size(index.shards));
  w.u32(index.version);
  index.key.encode(w);
  w.u32(index.retention_days);
  encode_shards(w, index.shards);
  return w.take();
}

template <class Index>
Index decode_instrument_index(Reader& r) {
  Index i;
  i.version = r.u32();
  i.key = InstrumentKey::decode(r);
  i.retention_days = r.u32();
  i.shards = decode_shards<typename decltype(i.shards)::value_type>(r);
  return i;
}

}  // namespace

std::string SeriesIndex::to_bytes() const {
  Writer w(4 + key.encoded_size() + shards_size(shards));
  w.u32(version);
  key.encode(w);
  encode_shards(w, shards);
  return w.take();
}

Result<SeriesIndex> SeriesIndex::read(const fs::path& path, FileSystem& fs) {
  return read_index<SeriesIndex>(path, fs, [](Reader& r) {
    SeriesIndex i;
    i.version = r.u32();
    i.key = SeriesKey::decode(r);
    i.shards = decode_shards<ShardMeta>(r);
    return i;
  });
}

Result<void> SeriesIndex::write(const SeriesIndex& index, const fs::path& path, FileSystem& fs) {
  return write_chunk_file(path, index.to_bytes(), fs);
}

SeriesSummary SeriesIndex::summary(const SeriesIndex& index, std::uint64_t total_bytes) {
  SeriesSummary s;
  s.key = index.key;
  s.shards = index.shards;
  auto t = shard_totals(index.shards);
  s.first_ms = t.first_ms;
  s.last_ms = t.last_ms;
  s.total_bars = t.records;
  s.shard_count = index.shards.size();
  s.total_bytes = total_bytes;
  return s;
}

std::string TickSeriesIndex::to_bytes() const { return instrument_index_bytes(*this); }

Result<TickSeriesIndex> TickSeriesIndex::read(const fs::path& path, FileSystem& fs) {
  return read_index<TickSeriesIndex>(path, fs, decode_instrument_index<TickSeriesIndex>);
}

Result<void> TickSeriesIndex::write(const TickSeriesIndex& index, const fs::path& path, FileSystem& fs,
                                    Durability d) {
  return write_index_tmp(path, index.to_bytes(), fs, d);
}

std::string MetricSeriesIndex::to_bytes() const {
  Writer w(4 + key.encoded_size() + 1 + (unit ? Writer::text_size(*unit) : 0) + shards_size(shards));
  w.u32(version);
  key.encode(w);
  w.boolean(unit.has_value());
  if (unit) w.text(*unit);
  encode_shards(w, shards);
  return w.take();
}

Result<MetricSeriesIndex> MetricSeriesIndex::read(const fs::path& path, FileSystem& fs) {
  return read_index<MetricSeriesIndex>(path, fs, [](Reader& r) {
    MetricSeriesIndex i;
    i.version = r.u32();
    i.key = MetricSeriesKey::decode(r);
    if (r.tag()) i.unit = r.text();
    i.shards = decode_shards<MetricShardMeta>(r);
    return i;
  });
}

Result<void> MetricSeriesIndex::write(const MetricSeriesIndex& index, const fs::path& path, FileSystem& fs) {
  return write_index_tmp(path, index.to_bytes(), fs, Durability::Plain);
}

std::string ObSeriesIndex::to_bytes() const { return instrument_index_bytes(*this); }

Result<ObSeriesIndex> ObSeriesIndex::read(const fs::path& path, FileSystem& fs) {
  auto index = read_index<ObSeriesIndex>(path, fs, decode_instrument_index<ObSeriesIndex>);
  if (index && index->version != 1)
    return fail(StorageError::invalid_data(fmt::format("unsupported OB index version {}", index->version)));
  return index;
}

Result<void> ObSeriesIndex::write(const ObSeriesIndex& index, const fs::path& path, FileSystem& fs) {
  return write_index_tmp(path, index.to_bytes(), fs, Durability::Plain);
}

void remove_shard_named(std::vector<TickShardMeta>& list, std::string_view name) {
  std::erase_if(list, [&](const TickShardMeta& m) { return m.day_id == name; });
}

void remove_day_shards(std::vector<TickShardMeta>& list, const std::set<std::string>& days, const fs::path& dir,
                       FileSystem& fs) {
  if (days.empty()) return;
  std::erase_if(list, [&](const TickShardMeta& m) {
    if (!days.contains(std::string(stem_day_prefix(m.day_id)))) return false;
    if (auto p = child_path(dir, m.file_name)) (void)fs.remove_file(*p);
    return true;
  });
}

}  // namespace qv::storage
