#include "storage/chunk.hpp"
#include "storage/tick_chunk.hpp"
#include "storage/tick_wal.hpp"

#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>

namespace qv::storage {
namespace {

constexpr std::uint64_t kHour = 1714568400000ULL;  // 2024-05-01 13:00 UTC

std::string payload(std::uint32_t version, std::uint64_t n, const std::vector<StoredTick>& ticks, int side = -1) {
  std::string p;
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<char>((version >> (8 * i)) & 0xff));
  for (int i = 0; i < 8; ++i) p.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  for (const auto& t : ticks) append_tick_record(p, t);
  if (side >= 0) p.back() = static_cast<char>(side);
  return *compress_chunk("QVT1", p);
}

void put(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(TickChunk, EmptyAndRoundTrip) {
  auto empty = TickChunk::encode({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(decompress_frame(std::string_view(*empty).substr(4))->size(), 12u);
  EXPECT_TRUE(TickChunk::decode(*empty)->empty());

  std::vector<StoredTick> ticks = {{kHour, 7, -5, 100, true}, {kHour, 7, -5, 100, true}, {kHour + 1, 0, 9, 1, false}};
  auto bytes = TickChunk::encode(ticks);
  EXPECT_EQ(*TickChunk::decode(*bytes), ticks);  // duplicates kept in stored order
}

TEST(TickChunk, DecodeFailures) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"QVT1abc", "corrupt chunk: tick chunk too small"},
      {"QVT2abcd", "corrupt chunk: bad tick chunk magic"},
      {payload(3, 0, {}), "corrupt chunk: unsupported tick chunk version 3"},
  };
  for (const auto& c : cases) {
    auto r = TickChunk::decode(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), c.text);
  }
  std::vector<StoredTick> nine(9, StoredTick{kHour, 1, 1, 1, false});
  auto short_list = TickChunk::decode(payload(2, 10, nine));
  ASSERT_FALSE(short_list);
  EXPECT_EQ(short_list.error().kind, StorageError::Kind::Encoding);
  auto bad_side = TickChunk::decode(payload(2, 1, {StoredTick{}}, 2));
  ASSERT_FALSE(bad_side);
  EXPECT_EQ(bad_side.error().kind, StorageError::Kind::Encoding);
}

TEST(TickChunk, VersionOneQuantitiesAreScaled) {
  std::vector<StoredTick> ticks = {{1, 1, 1, 2, false}, {2, 2, 1, 0, false}, {3, 3, 1, 1ULL << 60, false}};
  auto r = TickChunk::decode(payload(1, 3, ticks));
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].qty_units, 200000000u);
  EXPECT_EQ((*r)[1].qty_units, 0u);
  EXPECT_EQ((*r)[2].qty_units, 9223372036854775807u);
}

TEST(TickChunk, FileReadAndReplace) {
  testing::TempDir dir;
  auto path = dir.path() / "2024-05-01-13.qvt.zst";
  put(path, "QVT");
  auto r = TickChunk::read_file(path);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_io());

  std::vector<StoredTick> a = {{kHour, 1, 1, 1, false}};
  std::vector<StoredTick> b = {{kHour, 2, 2, 2, true}};
  ASSERT_TRUE(write_tick_chunk_file(path, a));
  ASSERT_TRUE(write_tick_chunk_file(path, b));
  EXPECT_EQ(*TickChunk::read_file(path), b);
}

// Enough ticks that the payload is larger than the per-thread buffers, so
// it is compressed straight into the result and decoded in pieces, with
// records cut at the piece boundaries.
std::vector<StoredTick> many_ticks(std::size_t n) {
  std::vector<StoredTick> out;
  out.reserve(n);
  std::uint64_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    out.push_back({kHour + i / 100, i + 1, static_cast<std::int64_t>(x >> 40) - 5000000, x >> 50, (x >> 33) % 2 == 1});
  }
  return out;
}

// One zstd frame without a declared content size, as a plain stream writer
// makes it.
std::string unsized_chunk(std::string_view payload) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  std::string out(ZSTD_compressBound(payload.size()) + 64, '\0');
  ZSTD_outBuffer ob{out.data(), out.size(), 0};
  ZSTD_inBuffer ib{payload.data(), payload.size(), 0};
  // Fed in two calls so the size is not known when the header is written.
  ib.size = payload.size() / 2;
  ZSTD_compressStream2(c, &ob, &ib, ZSTD_e_continue);
  ib.size = payload.size();
  while (ZSTD_compressStream2(c, &ob, &ib, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(c);
  out.resize(ob.pos);
  return "QVT1" + out;
}

std::string raw_payload(std::uint32_t version, std::uint64_t n, const std::vector<StoredTick>& ticks) {
  std::string p;
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<char>((version >> (8 * i)) & 0xff));
  for (int i = 0; i < 8; ++i) p.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  for (const auto& t : ticks) append_tick_record(p, t);
  return p;
}

TEST(TickChunk, LargeAndUnsizedChunksDecodeInPieces) {
  auto big = many_ticks(300000);  // a 9.9 MB payload
  auto bytes = TickChunk::encode(big);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(frame_content_size(std::string_view(*bytes).substr(4)));
  EXPECT_EQ(*TickChunk::decode(*bytes), big);

  std::vector<StoredTick> small(big.begin(), big.begin() + 5000);
  auto unsized = unsized_chunk(raw_payload(2, small.size(), small));
  ASSERT_FALSE(frame_content_size(std::string_view(unsized).substr(4)));
  EXPECT_EQ(*TickChunk::decode(unsized), small);
  // A count far beyond the data is reserved for only in part, then fails.
  auto huge_count = TickChunk::decode(unsized_chunk(raw_payload(2, std::uint64_t{1} << 40, small)));
  ASSERT_FALSE(huge_count);
  EXPECT_EQ(huge_count.error().to_string(), "bincode: unexpected end of input");
}

// Decoding reports the frame first, then a short list, then a bad record,
// then the version, however the payload arrives.
TEST(TickChunk, LargeChunkFailuresKeepTheirOrder) {
  auto big = many_ticks(300000);
  auto bad_side = raw_payload(7, big.size(), big);
  bad_side[12 + 33 * 200000 + 32] = 2;
  auto short_list = raw_payload(2, big.size() + 1, big);
  auto both = short_list;
  both[12 + 32] = 2;
  auto cut = *compress_chunk("QVT1", raw_payload(2, big.size(), big));
  cut.resize(cut.size() - 1000);
  struct Case {
    const char* what;
    std::string chunk;
    std::string text;
  } cases[] = {
      {"bad side byte in a later piece, unknown version", *compress_chunk("QVT1", bad_side),
       "bincode: invalid value: 2, expected a boolean"},
      {"short list", *compress_chunk("QVT1", short_list), "bincode: unexpected end of input"},
      {"short list with a bad side byte", *compress_chunk("QVT1", both), "bincode: unexpected end of input"},
      {"unknown version", *compress_chunk("QVT1", raw_payload(9, big.size(), big)),
       "corrupt chunk: unsupported tick chunk version 9"},
      {"unsized, bad side byte", unsized_chunk(bad_side), "bincode: invalid value: 2, expected a boolean"},
  };
  for (const auto& c : cases) {
    auto r = TickChunk::decode(c.chunk);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().to_string(), c.text) << c.what;
  }
  auto r = TickChunk::decode(cut);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, StorageError::Kind::Encoding);
}

// The de-duplication rule written plainly: an ordered map by identity
// (a later tick replaces an earlier one), its values sorted stably by
// (time_ms, agg_trade_id).
std::vector<StoredTick> reference_dedupe(const std::vector<std::vector<StoredTick>>& lists) {
  std::map<TickIdentity, StoredTick> by_key;
  for (const auto& l : lists)
    for (const auto& t : l) by_key.insert_or_assign(tick_identity(t), t);
  std::vector<StoredTick> out;
  for (const auto& [k, t] : by_key) out.push_back(t);
  std::stable_sort(out.begin(), out.end(), tick_less);
  return out;
}

TEST(TickDedupe, MatchesTheOrderedMapRule) {
  StoredTick no_id_a{kHour, 0, 5, 1, false}, no_id_b{kHour, 0, 4, 1, true};
  // Two id-less trades of one millisecond that a 31-multiplier hash of the
  // fields takes for one (price one unit up, quantity 31 units down), and a
  // real id equal to that hash.
  StoredTick no_id_c{kHour + 1, 0, 1, 40, false}, no_id_d{kHour + 1, 0, 2, 9, false};
  StoredTick real{kHour + 9, (((kHour + 1) * 31 + 1) * 31 + 40) * 31, 7, 7, true};
  auto t = [](std::uint64_t time, std::uint64_t id, std::int64_t price = 1) { return StoredTick{kHour + time, id, price, 1, false}; };
  struct Case {
    const char* what;
    std::vector<std::vector<StoredTick>> lists;
  } cases[] = {
      {"nothing", {{}, {}, {}}},
      {"already ordered and distinct", {{t(1, 1), t(1, 2), t(2, 3)}}},
      {"repeats and disorder", {{t(5, 5), t(1, 1), t(5, 5, 2), t(3, 3), t(1, 1, 9)}}},
      {"ordered prefix then an older tail", {{t(1, 1), t(2, 2), t(3, 3), t(4, 4), t(0, 9), t(2, 2, 8)}}},
      {"equal time without ids keep key order", {{no_id_a, no_id_b}, {no_id_b}}},
      {"id-less trades whose field hash collides", {{no_id_c}, {no_id_d}, {real}}},
      {"an id-less trade and an id never repeat each other", {{real, no_id_c}, {no_id_c}}},
      {"later lists win", {{t(1, 1, 1), t(2, 2, 1)}, {t(2, 2, 2), t(3, 3, 2)}, {t(1, 1, 3)}}},
      {"only the middle list", {{}, {t(2, 2), t(1, 1), t(2, 2, 5)}, {}}},
      {"same time, ids out of order", {{t(1, 3), t(1, 1)}, {t(1, 2)}}},
  };
  for (const auto& c : cases) {
    auto want = reference_dedupe(c.lists);
    EXPECT_EQ(merge_later_wins({c.lists[0], c.lists.size() > 1 ? c.lists[1] : std::vector<StoredTick>{},
                                c.lists.size() > 2 ? c.lists[2] : std::vector<StoredTick>{}}),
              want)
        << c.what;
    std::vector<StoredTick> joined;
    for (const auto& l : c.lists) joined.insert(joined.end(), l.begin(), l.end());
    EXPECT_EQ(distinct_identities(joined), want.size()) << c.what;
    EXPECT_EQ(dedupe_later_wins(joined), want) << c.what;
  }

  // Id-less trades of one millisecond keep the order shards have always
  // given them (by the fields' 31-multiplier mix, not by price).
  const StoredTick low_price{kHour, 0, 1, 100, false}, high_price{kHour, 0, 2, 0, false};
  EXPECT_EQ(dedupe_later_wins({low_price, high_price}), (std::vector<StoredTick>{high_price, low_price}));

  // Random lists with many repeats, with and without ids, against the rule.
  std::mt19937_64 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::vector<StoredTick>> lists(3);
    for (auto& l : lists) {
      std::size_t n = rng() % 40;
      std::uint64_t id = rng() % 20;
      for (std::size_t i = 0; i < n; ++i) {
        id += rng() % 3;  // mostly ascending, like real lists
        bool ided = rng() % 4 != 0;
        // Quantities 31 apart with prices one apart: trades whose fields mix alike.
        l.push_back({kHour + (rng() % 2 == 0 ? id : rng() % 30), ided ? id : 0,
                     static_cast<std::int64_t>(rng() % 3), rng() % 2 + (rng() % 2 == 0 ? 31 : 0), rng() % 2 == 0});
      }
    }
    auto want = reference_dedupe(lists);
    ASSERT_EQ(merge_later_wins({lists[0], lists[1], lists[2]}), want) << round;
    std::vector<StoredTick> joined;
    for (const auto& l : lists) joined.insert(joined.end(), l.begin(), l.end());
    ASSERT_EQ(dedupe_later_wins(joined), want) << round;
    ASSERT_EQ(distinct_identities(joined), want.size()) << round;
  }
}

TEST(TickIdentity, SameTradeRule) {
  const StoredTick base{10, 0, 5, 40, true};
  struct Case {
    const char* what;
    StoredTick a, b;
    bool same;
  } cases[] = {
      {"equal ids, every other field different", {10, 42, 5, 6, true}, {99, 42, 7, 8, false}, true},
      {"different ids, every other field equal", {10, 42, 5, 6, true}, {10, 43, 5, 6, true}, false},
      {"no ids, all four fields equal", base, base, true},
      {"no ids, other time", base, {11, 0, 5, 40, true}, false},
      {"no ids, other price", base, {10, 0, 6, 40, true}, false},
      {"no ids, other quantity", base, {10, 0, 5, 41, true}, false},
      {"no ids, other side", base, {10, 0, 5, 40, false}, false},
      {"no ids, price one up and quantity 31 down", base, {10, 0, 6, 9, true}, false},
      {"an id and no id, all four fields equal", base, {10, 7, 5, 40, true}, false},
      {"an id equal to the fields' old 31-multiplier hash", base, {10, ((10 * 31 + 5) * 31 + 40) * 31 + 1, 5, 40, true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_trade(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(same_trade(c.b, c.a), c.same) << c.what;
    // The order agrees with the rule: equal, or one strictly before the other.
    EXPECT_EQ(!(tick_identity(c.a) < tick_identity(c.b)) && !(tick_identity(c.b) < tick_identity(c.a)), c.same) << c.what;
  }
}

std::uint64_t size_of(const fs::path& p) { return fs::file_size(p); }

TEST(TickWal, AppendCreatesThenAppends) {
  testing::TempDir dir;
  std::vector<StoredTick> b1 = {{kHour, 1, 10, 1, false}};
  std::vector<StoredTick> b2 = {{kHour + 5, 2, 11, 1, true}, {kHour + 3599999, 3, 12, 1, false}};
  ASSERT_TRUE(append_wal_batch(dir.path(), kHour, b1));
  ASSERT_TRUE(append_wal_batch(dir.path(), kHour, b2));
  auto path = wal_path(dir.path(), kHour);
  EXPECT_EQ(path.filename(), "active-1714568400000.qvw");
  EXPECT_EQ(size_of(path), 4u + 33 * 3);
  auto all = parse_tick_wal(path, kHour);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[2].time_ms, kHour + 3599999);
  auto sum = wal_file_summary(path, kHour);
  ASSERT_TRUE(sum && *sum);
  EXPECT_EQ((*sum)->first_ms, kHour);
  EXPECT_EQ((*sum)->last_ms, kHour + 3599999);
  EXPECT_EQ((*sum)->record_count, 3u);

  auto crossing = append_wal_batch(dir.path(), kHour, {{kHour + 3600000, 9, 1, 1, false}});
  ASSERT_FALSE(crossing);
  EXPECT_EQ(crossing.error().to_string(), "corrupt chunk: live tick WAL batch crosses its UTC hour");
}

// A WAL longer than one read piece comes back whole, and a record outside
// the hour in a later piece still fails the read.
TEST(TickWal, LongFilesAreReadInPieces) {
  testing::TempDir dir;
  std::vector<StoredTick> ticks = many_ticks(20000);
  ASSERT_TRUE(append_wal_batch(dir.path(), kHour, ticks));
  auto path = wal_path(dir.path(), kHour);
  EXPECT_EQ(*parse_tick_wal(path, kHour), ticks);
  std::string bad = "QVW1";
  ticks[17000].time_ms = kHour + 3600000;
  for (const auto& t : ticks) append_tick_record(bad, t);
  put(path, bad);
  EXPECT_EQ(parse_tick_wal(path, kHour).error().to_string(), "corrupt chunk: tick WAL record crosses its UTC hour");
}

TEST(TickWal, TornTailIsIgnoredThenCut) {
  testing::TempDir dir;
  std::vector<StoredTick> three(3, StoredTick{kHour, 1, 1, 1, false});
  ASSERT_TRUE(append_wal_batch(dir.path(), kHour, three));
  auto path = wal_path(dir.path(), kHour);
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(10, '\x7f');
  {
    testing::LogCapture logs;
    EXPECT_EQ(parse_tick_wal(path, kHour)->size(), 3u);
    EXPECT_TRUE(logs.contains("has a torn final record; ignoring 10 bytes"));
  }
  EXPECT_EQ((*wal_file_summary(path, kHour))->record_count, 3u);
  ASSERT_TRUE(append_wal_batch(dir.path(), kHour, {{kHour + 1, 2, 2, 2, true}}));
  EXPECT_EQ(size_of(path), 4u + 33 * 4);
  EXPECT_EQ(parse_tick_wal(path, kHour)->back().agg_trade_id, 2u);
}

// Files without one whole record hold nothing committed (a crash while the
// file was created): readers see nothing, the next append starts afresh.
TEST(TickWal, FilesWithoutAWholeRecordHoldNothing) {
  for (std::string content : {std::string(), std::string("QV"), std::string("QVW1"), std::string(20, '\0')}) {
    testing::TempDir dir;
    auto path = wal_path(dir.path(), kHour);
    put(path, content);
    auto parsed = parse_tick_wal(path, kHour);
    ASSERT_TRUE(parsed) << content.size();
    EXPECT_TRUE(parsed->empty());
    auto sum = wal_file_summary(path, kHour);
    ASSERT_TRUE(sum);
    EXPECT_FALSE(*sum);
    ASSERT_TRUE(append_wal_batch(dir.path(), kHour, {{kHour, 1, 1, 1, false}}));
    EXPECT_EQ(size_of(path), 37u);
    EXPECT_EQ(parse_tick_wal(path, kHour)->size(), 1u);
  }
}

TEST(TickWal, CorruptFilesAreReported) {
  testing::TempDir dir;
  auto path = wal_path(dir.path(), kHour);
  std::string bad = "XXXX";
  append_tick_record(bad, StoredTick{kHour, 1, 1, 1, false});
  put(path, bad);
  EXPECT_EQ(parse_tick_wal(path, kHour).error().to_string(), "corrupt chunk: bad tick WAL magic");
  EXPECT_EQ(append_wal_batch(dir.path(), kHour, {{kHour, 1, 1, 1, false}}).error().to_string(),
            "corrupt chunk: bad tick WAL magic");

  std::string outside = "QVW1";
  append_tick_record(outside, StoredTick{kHour + 3600000, 1, 1, 1, false});
  put(path, outside);
  EXPECT_EQ(parse_tick_wal(path, kHour).error().to_string(), "corrupt chunk: tick WAL record crosses its UTC hour");

  std::string side2 = "QVW1";
  append_tick_record(side2, StoredTick{kHour, 1, 1, 1, false});
  side2.back() = 2;
  put(path, side2);
  EXPECT_TRUE(parse_tick_wal(path, kHour)->front().is_sell);
}

TEST(TickWal, ListingAndRemoval) {
  testing::TempDir dir;
  EXPECT_TRUE(list_wal_files(dir.path() / "missing")->empty());
  for (const char* name : {"active-.qvw", "active-x1.qvw", "active-+.qvw", "active-5.qvw.tmp", "active-+5.qvw",
                           "active-7.qvw", "active-3.qvw"})
    put(dir.path() / name, "");
  fs::create_directory(dir.path() / "active-9.qvw");
  auto list = list_wal_files(dir.path());
  ASSERT_TRUE(list);
  std::vector<std::uint64_t> hours;
  for (const auto& e : *list) hours.push_back(e.hour_ms);
  EXPECT_EQ(hours, (std::vector<std::uint64_t>{3, 5, 7}));
  EXPECT_TRUE(remove_wal_file(dir.path(), 3));
  EXPECT_TRUE(remove_wal_file(dir.path(), 3));
  EXPECT_FALSE(fs::exists(dir.path() / "active-3.qvw"));
}

// A writer killed in the middle of appending leaves whole records plus at
// most one torn tail; the next append cuts the tail.
TEST(TickWal, SurvivesAWriterKilledMidAppend) {
  testing::TempDir dir;
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipefd[0]);
    std::vector<StoredTick> batch;
    for (int i = 0; i < 50; ++i) batch.push_back({kHour + static_cast<std::uint64_t>(i), 1, i, 1, false});
    for (int n = 0;; ++n) {
      if (!append_wal_batch(dir.path(), kHour, batch)) _exit(2);
      if (n == 3) (void)!write(pipefd[1], "x", 1);  // a few batches are durable
    }
  }
  close(pipefd[1]);
  char c;
  ASSERT_EQ(read(pipefd[0], &c, 1), 1);
  close(pipefd[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  auto path = wal_path(dir.path(), kHour);
  auto ticks = parse_tick_wal(path, kHour);
  ASSERT_TRUE(ticks);
  ASSERT_GE(ticks->size(), 200u);
  for (std::size_t i = 0; i < ticks->size(); ++i) EXPECT_EQ((*ticks)[i].price_units, static_cast<std::int64_t>(i % 50));
  ASSERT_TRUE(append_wal_batch(dir.path(), kHour, {{kHour, 99, 99, 1, false}}));
  EXPECT_EQ((size_of(path) - 4) % 33, 0u);
  auto after = parse_tick_wal(path, kHour);
  EXPECT_EQ(after->size(), ticks->size() + 1);
  EXPECT_EQ(after->back().agg_trade_id, 99u);
}

}  // namespace
}  // namespace qv::storage
