#include "storage/chunk.hpp"
#include "storage/index.hpp"
#include "storage/keys.hpp"
#include "storage/records.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::storage {
namespace {

template <class T>
std::string encode_one(const T& v) {
  Writer w(encoded_size(v));
  encode(w, v);
  return w.take();
}

TEST(RecordEncoding, SizesMatchTheFormat) {
  EXPECT_EQ(encode_one(StoredTick{}).size(), 33u);
  EXPECT_EQ(encode_one(StoredBar{}).size(), 56u);
  EXPECT_EQ(encode_one(StoredLiquidation{}).size(), 25u);
  EXPECT_EQ(encode_one(StoredLevel{}).size(), 32u);
  EXPECT_EQ(encode_one(StoredObdBand{}).size(), 36u);
  EXPECT_EQ(encode_one(StoredMetricPoint{}).size(), 33u);
  StoredMetricPoint with_candle;
  with_candle.delta_ohlc = StoredDeltaOhlc{};
  EXPECT_EQ(encode_one(with_candle).size(), 93u);
  EXPECT_EQ(encode_one(StoredObSample{}).size(), 280u);
}

TEST(RecordEncoding, RoundTripsAndIgnoresTrailingBytes) {
  StoredObSample s;
  s.time_ms = 5;
  s.heatmap_bids = {{1.5, 2.0}};
  s.heatmap_asks = {{3.5, 4.0}, {5.0, 6.0}};
  s.obd_bands[5] = {1000, 1, 2, 3, 4, true, false};
  std::string bytes = encode_one(s) + "junk";
  Reader r(bytes);
  StoredObSample back;
  decode(r, back);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(back, s);
}

// Each case: bytes that must fail to decode as the given record.
TEST(RecordEncoding, RejectsCorruptFields) {
  auto tick = encode_one(StoredTick{});
  tick[32] = 2;  // bool byte 2
  Reader r1(tick);
  StoredTick t;
  decode(r1, t);
  EXPECT_FALSE(r1.ok());

  StoredMetricPoint p;
  auto point = encode_one(p);
  point[32] = 2;  // option tag 2
  Reader r2(point);
  decode(r2, p);
  EXPECT_FALSE(r2.ok());

  Writer w(64);
  w.u32(17);  // exchange index 17
  std::string br3 = w.take();
  Reader r3(br3);
  decode_exchange(r3);
  EXPECT_EQ(r3.error(), "invalid value: 17, expected variant index 0 <= i < 17");

  Writer w4(4);
  w4.u32(19);
  std::string br4 = w4.take();
  Reader r4(br4);
  decode_timeframe(r4);
  EXPECT_EQ(r4.error(), "invalid value: 19, expected variant index 0 <= i < 19");

  Writer w5(16);
  w5.u32(16);
  w5.u32(18);
  std::string br5 = w5.take();
  Reader r5(br5);
  EXPECT_EQ(decode_exchange(r5), Exchange::BitgetTradFi);
  EXPECT_EQ(decode_timeframe(r5), Timeframe::H8);

  Writer w6(16);
  w6.text("\xff\xfe");
  std::string br6 = w6.take();
  Reader r6(br6);
  r6.text();
  EXPECT_FALSE(r6.ok());
}

TEST(RecordEncoding, HugeListCountFailsWithoutHugeReservation) {
  std::string bytes(100, '\0');
  std::uint64_t n = 1ULL << 40;
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  Reader r(bytes);
  auto list = decode_list<StoredLevel>(r);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "unexpected end of input");
  EXPECT_LE(list.capacity() * sizeof(StoredLevel), kMaxListReserveBytes);
}

TEST(Keys, WeekStemEdges) {
  EXPECT_EQ(week_stem(1704067200000ULL), "2024-W01");       // 2024-01-01 Monday
  EXPECT_EQ(week_stem(1704067199999ULL), "2023-W52");       // 2023-12-31 23:59:59.999
  EXPECT_EQ(week_stem(1609632000000ULL), "2020-W53");       // 2021-01-03 Sunday
  EXPECT_EQ(week_stem(UINT64_MAX), "ms-18446744073709551615");
  EXPECT_EQ(parse_week_stem("2024-W01"), 1704067200000ULL);
  EXPECT_EQ(parse_week_stem("2020-W53"), 1609113600000ULL);
}

TEST(Keys, HourAndDayStems) {
  EXPECT_EQ(tick_hour_stem(1714568400000ULL), "2024-05-01-13");
  EXPECT_EQ(tick_hour_stem(1714571999999ULL), "2024-05-01-13");
  EXPECT_EQ(tick_hour_stem(0), "1970-01-01-00");
  EXPECT_EQ(stem_day_prefix("2024-05-01-13"), "2024-05-01");
  EXPECT_EQ(stem_day_prefix("ms-5"), "ms-5");
  EXPECT_EQ(parse_hour_stem("2024-05-01-13"), 1714568400000ULL);
  EXPECT_EQ(parse_day("2024-02-30"), std::nullopt);
}

TEST(Keys, ParseTimeframeAcceptsExactlyTheTable) {
  for (std::size_t i = 0; i < market::kTimeframeCount; ++i) {
    auto tf = static_cast<Timeframe>(i);
    EXPECT_EQ(parse_timeframe(market::interval_text(tf)), tf);
  }
  for (const char* bad : {"1M", "60s", "1 m", ""}) {
    auto r = parse_timeframe(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), std::string("invalid series key: unknown timeframe: ") + bad);
  }
}

TEST(Keys, SeriesDirNames) {
  SeriesKey k{Exchange::BinanceLinear, "BTCUSDT", Timeframe::M1};
  EXPECT_EQ(k.dir_name(), "binance-linear__BTCUSDT__1m");
  EXPECT_EQ(SeriesKey::parse_dir_name("binance-linear__BTCUSDT__1m"), k);
  struct Case {
    const char* name;
    const char* error;
  } cases[] = {
      {"binance-linear__BTC__USDT__1m", "invalid series key: unknown timeframe: USDT__1m"},
      {"binance-linear____1m", "invalid series key: binance-linear____1m"},
      {"BINANCE-LINEAR__BTCUSDT__1m", "invalid series key: unknown exchange: BINANCE-LINEAR"},
      {"binance-linear__BTCUSDT", "invalid series key: binance-linear__BTCUSDT"},
  };
  for (const auto& c : cases) {
    auto r = SeriesKey::parse_dir_name(c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  FootprintSeriesKey fp{k, 10000000};
  EXPECT_EQ(FootprintSeriesKey::dir("/r", fp), fs::path("/r/binance-linear__BTCUSDT__1m__s10000000"));
  EXPECT_EQ(fp.fmt(), "binance-linear/BTCUSDT@1m/tick=0.0001");
  EXPECT_EQ((FootprintSeriesKey{k, 100000000000}).fmt(), "binance-linear/BTCUSDT@1m/tick=1");
}

TEST(Keys, OutsideSymbolsStayInsideTheRootAndRoundTrip) {
  for (const std::string& sym : std::vector<std::string>{"PURR/USDC", "../x", "A/B", ".hidden", "a\\b:c", std::string("nul\0x", 5), "100%"}) {
    InstrumentKey k{Exchange::HyperliquidSpot, sym};
    std::string dir = k.dir_name();
    EXPECT_EQ(dir.find('/'), std::string::npos) << dir;
    EXPECT_EQ(fs::path(dir).filename().string(), dir);
    EXPECT_NE(dir.substr(dir.find("__") + 2, 1), ".");
    auto back = InstrumentKey::parse_dir_name(dir);
    ASSERT_TRUE(back) << dir;
    EXPECT_EQ(back->symbol, sym);
    SeriesKey sk{Exchange::HyperliquidSpot, sym, Timeframe::H1};
    EXPECT_EQ(SeriesKey::parse_dir_name(sk.dir_name())->symbol, sym);
  }
  EXPECT_EQ((InstrumentKey{Exchange::HyperliquidSpot, "PURR/USDC"}).dir_name(), "hyperliquid-spot__PURR%2FUSDC");
}

TEST(StoredLevel, VolumesClampAboveSignedMax) {
  StoredLevel a{0, UINT64_MAX, 0, 0, 0};
  StoredLevel b{0, static_cast<std::uint64_t>(INT64_MAX), 0, 0, 0};
  EXPECT_EQ(a.buy_volume(), b.buy_volume());
  EXPECT_NEAR(a.buy_volume(), 92233720368.5478, 1e-3);
}

TEST(SeriesIndexFile, ExactSizes) {
  SeriesIndex idx;
  idx.key = {Exchange::BinanceLinear, "BTCUSD", Timeframe::M1};  // n = 6
  EXPECT_EQ(idx.to_bytes().size(), 34u);
  auto with_one = idx;
  with_one.shards.push_back({"2024-W05", 1, 2, 3, "2024-W05.qvk.zst", 4});
  EXPECT_EQ(with_one.to_bytes().size() - 34u, 68u);
}

TEST(SeriesIndexFile, ReadRulesPerKind) {
  testing::TempDir dir;
  auto path = dir.path() / "index.bin";
  auto put = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };

  ObSeriesIndex ob;
  ob.version = 2;
  ob.key = {Exchange::BybitLinear, "ETHUSDT"};
  put(ob.to_bytes());
  auto r = ObSeriesIndex::read(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "io: unsupported OB index version 2");

  TickSeriesIndex tick;
  tick.version = 2;
  tick.key = ob.key;
  tick.shards.push_back({"2024-05-01-13", 1, 2, 3, "2024-05-01-13.qvt.zst", 9});
  put(tick.to_bytes() + "trailing");
  auto t = TickSeriesIndex::read(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->version, 2u);
  EXPECT_EQ(t->shards, tick.shards);

  MetricSeriesIndex m;
  m.key = {Exchange::BinanceLinear, "BTCUSDT", MetricKind::Oi, "5m"};
  std::string mb = m.to_bytes();
  mb[4 + m.key.encoded_size()] = 2;  // unit tag
  put(mb);
  auto mr = MetricSeriesIndex::read(path);
  ASSERT_FALSE(mr);
  EXPECT_TRUE(mr.error().is_io());

  // A shard count far beyond the file.
  std::string huge = SeriesIndex{}.to_bytes();
  huge[huge.size() - 3] = 1;
  put(huge);
  EXPECT_FALSE(SeriesIndex::read(path));
}

TEST(SeriesIndexFile, FolderCreationDiffersByWriter) {
  testing::TempDir dir;
  auto missing = dir.path() / "a" / "b" / "index.bin";
  EXPECT_FALSE(TickSeriesIndex::write(TickSeriesIndex{}, missing));
  ASSERT_TRUE(SeriesIndex::write(SeriesIndex{}, missing));
  EXPECT_TRUE(SeriesIndex::read(missing));
}

TEST(SeriesIndexFile, SummaryAndDayRemoval) {
  auto s = SeriesIndex::summary(SeriesIndex{}, 0);
  EXPECT_FALSE(s.first_ms);
  EXPECT_FALSE(s.last_ms);
  EXPECT_EQ(s.shard_count, 0u);

  testing::TempDir dir;
  std::vector<TickShardMeta> list = {
      {"2024-05-01", 0, 0, 0, "2024-05-01.qvt.zst", 0},
      {"2024-05-01-13", 0, 0, 0, "2024-05-01-13.qvt.zst", 0},
      {"2024-05-02-00", 0, 0, 0, "2024-05-02-00.qvt.zst", 0},
  };
  for (const auto& m : list) std::ofstream(dir.path() / m.file_name) << "x";
  remove_day_shards(list, {"2024-05-01"}, dir.path());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].day_id, "2024-05-02-00");
  EXPECT_FALSE(fs::exists(dir.path() / "2024-05-01.qvt.zst"));
  EXPECT_FALSE(fs::exists(dir.path() / "2024-05-01-13.qvt.zst"));
  EXPECT_TRUE(fs::exists(dir.path() / "2024-05-02-00.qvt.zst"));
}

TEST(ChunkContainer, DecompressionIsCapped) {
  std::string big(1 << 20, 'a');
  auto c = compress_chunk("QVXX", big);
  ASSERT_TRUE(c);
  auto frame = std::string_view(*c).substr(4);
  EXPECT_TRUE(decompress_frame(frame, 1 << 20));
  auto capped = decompress_frame(frame, 1000);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, StorageError::Kind::Zstd);
  EXPECT_FALSE(decompress_frame(frame.substr(0, frame.size() - 3)));
  EXPECT_FALSE(decompress_frame(std::string(frame) + "x"));
}

TEST(ChunkContainer, WriteChunkFileCreatesFoldersAndReplaces) {
  testing::TempDir dir;
  auto path = dir.path() / "x" / "2024-W05.qvk.zst";
  ASSERT_TRUE(write_chunk_file(path, "one"));
  ASSERT_TRUE(write_chunk_file(path, "two"));
  EXPECT_EQ(*real_fs().read_file(path, 100), "two");
  EXPECT_FALSE(fs::exists(dir.path() / "x" / "2024-W05.qvk.zst.tmp"));
}

}  // namespace
}  // namespace qv::storage
