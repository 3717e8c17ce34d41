#include "market/venues/binance/archive.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <thread>

#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/http_server.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"
#include "market/venues/binance/binance_test_support.hpp"

// Failures compare (and print) as their texts.
#define EXPECT_ERROR(got, want) EXPECT_EQ(to_string(got), to_string(want))

namespace qv::market::binance {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using qv::testing::LogCapture;
using qv::testing::TempDir;
using TestResponse = qv::testing::HttpResponse;

using test::kNow;
constexpr std::uint64_t kYesterday = 1'699'833'600'000;       // 2023-11-13T00:00Z
constexpr std::uint64_t kHour = 3'600'000;
constexpr std::string_view kHeader = "agg_trade_id,price,quantity,first_trade_id,last_trade_id,transact_time,is_buyer_maker\n";

TickerInfo info_of(std::string_view symbol, Exchange exchange, std::optional<float> contract = std::nullopt) {
  return TickerInfo::make(Ticker(symbol, exchange), 0.1f, 0.001f, contract);
}

struct Entry {
  std::string name;
  std::string data;  // ignored for a name ending in '/'
};

// The bytes of a ZIP archive holding `entries` in order.
std::string zip_bytes(const std::vector<Entry>& entries) {
  TempDir dir;
  fs::path path = dir.path() / "a.zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_TRUE(z);
  for (const auto& e : entries) {
    if (e.name.ends_with('/')) {
      zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
  }
  EXPECT_EQ(zip_close(z), 0);
  return qv::testing::file_text(path);
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string row(std::uint64_t id, std::string_view price, std::string_view qty, std::uint64_t time, std::string_view m) {
  return fmt::format("{},{},{},{},{},{},{}\n", id, price, qty, id, id, time, m);
}

std::string one_day_zip(std::uint64_t day_start) {
  return zip_bytes({{"BTCUSDT-aggTrades.csv", std::string(kHeader) + row(1, "100.06", "3", day_start + 1000, "true") +
                                                  row(2, "100", "1", day_start + kHour + 5, "false")}});
}

TEST(BinanceArchiveRows, RowRules) {
  struct Case {
    std::vector<std::string_view> fields;
    MarketKind market;
    std::string detail;  // empty: a trade
    Trade trade{};
  } cases[] = {
      {{"+42", "100.06", "3", "0", "0", "1700000000000", "True"}, MarketKind::InversePerps, "",
       Trade{42, 1'700'000'000'000, Price::from_f64(100.1), Qty::from_f64(300), true}},
      {{"1", "1", "1", "0", "0", "1700000000000123", "FALSE", "extra"}, MarketKind::Spot, "",
       Trade{1, 1'700'000'000'000, Price::from_f64(1), Qty::from_f64(1), false}},
      {{"1", "1", "1", "0", "0", "1700000000000123", "false"}, MarketKind::LinearPerps, "",
       Trade{1, 1'700'000'000'000'123, Price::from_f64(1), Qty::from_f64(1), false}},
      {{"1", "1", "1", "0", "0", "9999999999999", "false"}, MarketKind::Spot, "",
       Trade{1, 9'999'999'999'999, Price::from_f64(1), Qty::from_f64(1), false}},
      {{"1", "1", "1", "0", "0", "1"}, MarketKind::Spot, "expected at least 7 fields, got 6"},
      {{"-1", "1", "1", "0", "0", "1", "true"}, MarketKind::Spot, "invalid agg_trade_id: invalid digit found in string"},
      {{"", "1", "1", "0", "0", "1", "true"}, MarketKind::Spot,
       "invalid agg_trade_id: cannot parse integer from empty string"},
      {{"1", "0", "1", "0", "0", "1", "true"}, MarketKind::Spot, "price must be finite and positive"},
      {{"1", "-1.5", "1", "0", "0", "1", "true"}, MarketKind::Spot, "price must be finite and positive"},
      {{"1", "abc", "1", "0", "0", "1", "true"}, MarketKind::Spot, "invalid price: invalid float literal"},
      {{"1", "1", "inf", "0", "0", "1", "true"}, MarketKind::Spot, "quantity must be finite and positive"},
      {{"1", "1", "1", "0", "0", "99999999999999999999", "true"}, MarketKind::Spot,
       "invalid transact_time: number too large to fit in target type"},
      {{"1", "1", "1", "0", "0", "1", "1"}, MarketKind::Spot, "invalid is_buyer_maker: 1"},
  };
  TickerInfo coin = info_of("BTCUSD_PERP", Exchange::BinanceInverse, 100.0f);
  TickerInfo spot = info_of("BTCUSDT", Exchange::BinanceSpot);
  for (const auto& c : cases) {
    const TickerInfo& info = c.market == MarketKind::InversePerps ? coin : spot;
    auto got = parse_archive_row(c.fields, coin.min_ticksize, c.market, trade_size_conversion(info, c.market),
                                 "e.csv", 4);
    if (c.detail.empty()) {
      ASSERT_TRUE(got) << got.error().text();
      ASSERT_TRUE(*got);
      EXPECT_EQ(**got, c.trade);
    } else {
      ASSERT_FALSE(got) << c.detail;
      EXPECT_ERROR(got.error(), AdapterError::parsing("Invalid Binance Vision CSV e.csv row 4: " + c.detail));
    }
  }
  std::vector<std::string_view> header{"AGG_TRADE_ID", "x"};
  EXPECT_FALSE(*parse_archive_row(header, Power10{}, MarketKind::Spot, SizeConversion{}, "e", 1));
}

TEST(BinanceArchiveReader, EntriesRowsAndFailures) {
  TempDir dir;
  auto at = [&](std::string name, const std::string& bytes) {
    fs::path p = dir.path() / name;
    write_file(p, bytes);
    return p;
  };
  TickerInfo info = info_of("BTCUSDT", Exchange::BinanceLinear);
  // Two CSV entries, a folder, quoted fields, CRLF ends and a header in the middle.
  fs::path good = at("good.zip", zip_bytes({
                                     {"a.csv", std::string(kHeader) + row(1, "1", "1", 10, "true")},
                                     {"dir/", ""},
                                     {"b.csv", "\"2\",\"2.0\",1,0,0,20,false\r\n" + std::string(kHeader) +
                                                   row(3, "3", "1", 30, "TRUE")},
                                 }));
  auto trades = read_archive_trades(good, info, MarketKind::LinearPerps);
  ASSERT_TRUE(trades) << trades.error().text();
  ASSERT_EQ(trades->size(), 3u);
  EXPECT_EQ((*trades)[1], (Trade{2, 20, Price::from_f64(2), Qty::from_f64(1), false}));
  EXPECT_EQ((*trades)[2].agg_trade_id, 3u);

  fs::path header_only = at("header.zip", zip_bytes({{"h.csv", std::string(kHeader)}}));
  fs::path dirs_only = at("dirs.zip", zip_bytes({{"a/", ""}, {"a/b/", ""}}));
  const std::pair<fs::path, std::string> cases[] = {
      // The header is row 1; a short row fails the row rules with its number.
      {at("short7.zip", zip_bytes({{"s.csv", std::string(kHeader) + row(1, "1", "1", 1, "true") +
                                                 "1,1,1,1,1,1,true\n" + "1,1,1,1,1,1\n"}})),
       "Invalid Binance Vision CSV s.csv row 4: found record with 6 fields, but the previous record has 7 fields"},
      {header_only, fmt::format("Binance Vision archive {} contains no trades", header_only.string())},
      {dirs_only, fmt::format("Binance Vision archive {} contains no trades", dirs_only.string())},
      {at("text.zip", "not a zip"), "Failed to unzip file: Not a zip archive"},
      {dir.path() / "missing.zip", "Failed to open compressed file: No such file or directory"},
  };
  for (const auto& [path, text] : cases) {
    auto got = read_archive_trades(path, info, MarketKind::LinearPerps);
    ASSERT_FALSE(got) << path;
    EXPECT_ERROR(got.error(), AdapterError::parsing(text));
  }
  // A row of six fields in a file of six-field rows reaches the row rules.
  fs::path six = at("six.zip", zip_bytes({{"s.csv", "1,1,1,1,1,1\n"}}));
  EXPECT_ERROR(read_archive_trades(six, info, MarketKind::LinearPerps).error(),
            AdapterError::parsing("Invalid Binance Vision CSV s.csv row 1: expected at least 7 fields, got 6"));
}

TEST(BinanceArchiveReader, CsvDialect) {
  // Rows spread over many 8 KiB reads; a free-text last column that is
  // sometimes quoted with commas, doubled quotes and line breaks inside, or
  // holds bytes above 0x7F; CRLF, lone CR and empty lines.
  std::string big;
  for (int i = 1; i <= 2000; ++i) {
    std::string note = i % 7 == 0 ? "\"a, \"\"b\"\"\nc\"" : i % 5 == 0 ? "caf\xc3\xa9\xff" : "plain";
    big += fmt::format("{},{}.5,1,0,0,{},{}{}{}", i, i, 1000 + i, i % 2 ? "true" : "false", ",", note);
    big += i % 3 == 0 ? "\r\n" : "\n";
    if (i % 250 == 0) big += "\n";
  }
  TempDir dir;
  fs::path path = dir.path() / "d.zip";
  write_file(path, zip_bytes({{"big.csv", big}, {"cr.csv", "5001,1,1,0,0,1,true\r\r5002,1,1,0,0,2,false\r"}}));
  auto trades = read_archive_trades(path, info_of("X", Exchange::BinanceLinear), MarketKind::LinearPerps);
  ASSERT_TRUE(trades) << trades.error().text();
  ASSERT_EQ(trades->size(), 2002u);
  for (std::size_t i = 0; i < 2000; ++i) {
    ASSERT_EQ((*trades)[i].agg_trade_id, i + 1);
    ASSERT_EQ((*trades)[i].time, 1001 + i);
  }
  EXPECT_EQ((*trades)[1999].price, Price::from_f64(2000.5));
  EXPECT_EQ((*trades)[2001], (Trade{5002, 2, Price::from_f64(1), Qty::from_f64(1), false}));
}

TEST(BinanceArchiveReader, StreamsHourBatches) {
  TempDir dir;
  TickerInfo info = info_of("BTCUSDT", Exchange::BinanceLinear);
  const std::uint64_t ten = kYesterday + 10 * kHour;
  fs::path path = dir.path() / "a.zip";
  // 10:15, 10:05 and 10:59:59.999 in one entry; 11:00 and 13:00 in the next.
  write_file(path, zip_bytes({{"a.csv", row(1, "1", "1", ten + 900'000, "true") + row(2, "1", "1", ten + 300'000, "true") +
                                            row(3, "1", "1", ten + kHour - 1, "false")},
                              {"b.csv", row(4, "1", "1", ten + kHour, "true") + row(5, "1", "1", ten + 3 * kHour, "true")}}));
  auto [tx, rx] = make_channel<ArchiveHourBatch>(8);
  auto count = stream_archive_trades(path, info, MarketKind::LinearPerps, tx);
  ASSERT_TRUE(count) << count.error().text();
  EXPECT_EQ(*count, 5u);
  std::vector<std::pair<std::uint64_t, std::size_t>> got;
  while (auto b = rx.try_recv()) got.emplace_back(b->hour_start_ms, b->trades.size());
  EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, std::size_t>>{{ten, 3}, {ten + kHour, 1}, {ten + 3 * kHour, 1}}));

  fs::path back = dir.path() / "back.zip";
  write_file(back, zip_bytes({{"a.csv", row(1, "1", "1", ten + 900'000, "true") + row(2, "1", "1", ten - 1'800'000, "true")}}));
  auto backwards = stream_archive_trades(back, info, MarketKind::LinearPerps, tx);
  ASSERT_FALSE(backwards);
  EXPECT_ERROR(backwards.error(),
            AdapterError::parsing(fmt::format("Binance Vision archive {} is not ordered by trade time", back.string())));
  EXPECT_FALSE(rx.try_recv());  // the unsent hour is dropped

  auto [gone_tx, gone_rx] = make_channel<ArchiveHourBatch>(1);
  { auto drop = std::move(gone_rx); }
  auto closed = stream_archive_trades(path, info, MarketKind::LinearPerps, gone_tx);
  ASSERT_FALSE(closed);
  EXPECT_ERROR(closed.error(), AdapterError::invalid_request("Vision aggTrades stream receiver closed"));
}

TEST(BinanceArchivePaths, SymbolsThatCanNameAFile) {
  auto date = std::chrono::year_month_day{std::chrono::year(2024) / 1 / 15};
  auto where = archive_location("/cache", info_of("btcusdt", Exchange::BinanceLinear), date);
  ASSERT_TRUE(where);
  EXPECT_EQ(where->relative, "data/futures/um/daily/aggTrades/btcusdt/BTCUSDT-aggTrades-2024-01-15.zip");
  EXPECT_EQ(where->local, fs::path("/cache/data/futures/um/daily/aggTrades/btcusdt/BTCUSDT-aggTrades-2024-01-15.zip"));
  EXPECT_EQ(archive_location("/c", info_of("X", Exchange::BinanceSpot), date)->relative,
            "data/spot/daily/aggTrades/X/X-aggTrades-2024-01-15.zip");
  EXPECT_EQ(archive_location("/c", info_of("BTCUSD_PERP", Exchange::BinanceInverse), date)->relative,
            "data/futures/cm/daily/aggTrades/BTCUSD_PERP/BTCUSD_PERP-aggTrades-2024-01-15.zip");
  for (std::string_view bad : {"../../etc", "a/b", "a\\b", ".", "", "BTC\xc3\xa9"}) {
    auto refused = archive_location("/cache", info_of(bad, Exchange::BinanceSpot), date);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind(), AdapterError::Kind::InvalidRequest);
  }
}

// The loopback services with a cache folder.
struct ArchiveRig : test::LoopbackBinance {
  TempDir cache;
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(cache.path())) {
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), cache.path()));
    }
    return out;
  }
};

constexpr std::string_view kUsdmYesterday = "/data/futures/um/daily/aggTrades/BTCUSDT/BTCUSDT-aggTrades-2023-11-13.zip";
const fs::path kUsdmYesterdayFile = "data/futures/um/daily/aggTrades/BTCUSDT/BTCUSDT-aggTrades-2023-11-13.zip";
const auto kYesterdayDate = std::chrono::year_month_day{std::chrono::year(2023) / 11 / 13};

TEST(BinanceArchiveCache, DownloadsOnceAndReplacesACorruptFile) {
  ArchiveRig rig;
  rig.serve(std::string(kUsdmYesterday), one_day_zip(kYesterday));
  auto info = info_of("BTCUSDT", Exchange::BinanceLinear);
  for (int i = 0; i < 2; ++i) {
    auto day = fetch_archive_day(*rig.http, rig.urls.archive, info, rig.cache.path(), kYesterdayDate);
    ASSERT_TRUE(day) << day.error().error.text();
    EXPECT_EQ(day->size(), 2u);
  }
  EXPECT_EQ(rig.paths(), std::vector<std::string>{std::string(kUsdmYesterday)});  // the second came from the cache
  EXPECT_EQ(rig.files(), std::vector<fs::path>{kUsdmYesterdayFile});               // and no ".zip.part" is left

  write_file(rig.cache.path() / kUsdmYesterdayFile, "garbage");
  LogCapture logs;
  auto again = fetch_archive_day(*rig.http, rig.urls.archive, info, rig.cache.path(), kYesterdayDate);
  ASSERT_TRUE(again);
  EXPECT_TRUE(logs.contains("Discarding corrupt cached " + kUsdmYesterdayFile.string() +
                            ": Parsing: Failed to unzip file: Not a zip archive"));
  EXPECT_EQ(rig.server.requests().size(), 2u);

  write_file(rig.cache.path() / kUsdmYesterdayFile, "garbage");
  rig.serve(std::string(kUsdmYesterday), "still not a zip");
  auto broken = fetch_archive_day(*rig.http, rig.urls.archive, info, rig.cache.path(), kYesterdayDate);
  ASSERT_FALSE(broken);
  EXPECT_ERROR(broken.error().error, AdapterError::parsing("Failed to unzip file: Not a zip archive"));
  EXPECT_TRUE(rig.files().empty());
}

TEST(BinanceArchiveCache, UnpublishedDayLeavesNothing) {
  ArchiveRig rig;
  auto day = fetch_archive_day(*rig.http, rig.urls.archive, info_of("BTCUSDT", Exchange::BinanceLinear),
                               rig.cache.path(), kYesterdayDate);
  ASSERT_FALSE(day);
  EXPECT_TRUE(is_not_published(day.error()));
  EXPECT_ERROR(day.error().error, AdapterError::invalid_request(fmt::format(
                                   "Failed to fetch from {}{}: 404 Not Found", rig.urls.archive, kUsdmYesterday)));
  EXPECT_TRUE(rig.files().empty());
  // A symbol with "404" in it fails for other reasons without being taken as unpublished.
  rig.serve("/data/spot/daily/aggTrades/A404/A404-aggTrades-2023-11-13.zip", "not a zip");
  auto other = fetch_archive_day(*rig.http, rig.urls.archive, info_of("A404", Exchange::BinanceSpot), rig.cache.path(),
                                 kYesterdayDate);
  ASSERT_FALSE(other);
  EXPECT_FALSE(is_not_published(other.error()));
}

// The archive goes to disk as it arrives, so a file above the client's
// in-memory body cap downloads; one above the download cap, one cut off in
// the middle, or one that cannot be written fails and leaves no file behind.
TEST(BinanceArchiveCache, DownloadsStreamIntoTheTemporaryFile) {
  ArchiveRig rig;
  auto client = net::http::HttpClient::create({.max_body_bytes = 1024, .max_stream_bytes = 64 * 1024});
  std::string body;
  for (int i = 0; body.size() < 10'000; ++i) body += fmt::format("{},", i);
  TestResponse ok = TestResponse::text(200, "");
  ok.chunked = true;
  ok.parts = {{0ms, body.substr(0, 4000)}, {0ms, body.substr(4000)}};
  rig.server.enqueue("/ok.zip", ok);
  rig.server.enqueue("/big.zip", TestResponse::text(200, std::string(70'000, 'z')));
  TestResponse cut = TestResponse::text(200, body.substr(0, 4000));
  cut.content_length = body.size();
  rig.server.enqueue("/cut.zip", cut);

  const fs::path local = rig.cache.path() / "a" / "X-aggTrades-2024-01-15.zip";
  const fs::path part = rig.cache.path() / "a" / "X-aggTrades-2024-01-15.zip.part";
  write_file(part, "left over from an earlier run");
  ASSERT_TRUE(download_archive(*client, rig.server.url("/ok.zip"), local));
  EXPECT_EQ(qv::testing::file_text(local), body);
  EXPECT_EQ(rig.files(), std::vector<fs::path>{"a/X-aggTrades-2024-01-15.zip"});
  fs::remove(local);

  struct Case {
    std::string path;
    net::RequestFailureKind kind;
    std::string text;  // a part of the error text
  } cases[] = {
      {"/big.zip", net::RequestFailureKind::Body, "larger than 65536 bytes"},
      {"/cut.zip", net::RequestFailureKind::Body, ""},
  };
  for (const auto& c : cases) {
    auto failed = download_archive(*client, rig.server.url(c.path), local);
    ASSERT_FALSE(failed) << c.path;
    const AdapterError& e = failed.error().error;
    ASSERT_TRUE(e.failure()) << e.text();
    EXPECT_EQ(e.failure()->kind, c.kind) << e.text();
    EXPECT_NE(e.text().find(c.text), std::string::npos) << e.text();
    EXPECT_EQ(failed.error().http_status, 0);
    EXPECT_TRUE(rig.files().empty()) << c.path;
  }

  rig.server.enqueue("/ok.zip", TestResponse::text(200, body));
  const fs::path nowhere = rig.cache.path() / "missing" / "Y.zip";
  auto unwritable = download_archive(*client, rig.server.url("/ok.zip"), nowhere);
  ASSERT_FALSE(unwritable);
  EXPECT_ERROR(unwritable.error().error,
               AdapterError::parsing(fmt::format("Failed to write zip file: No such file or directory, {}",
                                                 (rig.cache.path() / "missing" / "Y.zip.part").string())));
  EXPECT_TRUE(rig.files().empty());
}

TEST(BinanceTradesByDay, ArchiveRestAndFallbacks) {
  auto info = info_of("BTCUSDT", Exchange::BinanceLinear);
  const std::uint64_t ten_twenty = kYesterday + 10 * kHour + 20 * 60'000;
  const std::string rest_rows = R"([{"a":9,"p":"5","q":"1","T":1,"m":false}])";
  {  // published: the whole of yesterday, and the file stays
    ArchiveRig rig;
    rig.serve(std::string(kUsdmYesterday), one_day_zip(kYesterday));
    auto w = rig.worker(MarketKind::LinearPerps);
    auto got = fetch_trades(w, rig.urls, info, ten_twenty, rig.cache.path());
    ASSERT_TRUE(got) << to_string(got.error());
    EXPECT_EQ(got->size(), 2u);
    EXPECT_EQ(got->front().time, kYesterday + 1000);
    EXPECT_EQ(rig.files().size(), 1u);
  }
  {  // yesterday not published: one REST hour from 10:20
    ArchiveRig rig;
    rig.serve("/fapi/v1/aggTrades", rest_rows);
    auto w = rig.worker(MarketKind::LinearPerps);
    LogCapture logs;
    auto got = fetch_trades(w, rig.urls, info, ten_twenty, rig.cache.path());
    ASSERT_TRUE(got) << to_string(got.error());
    EXPECT_EQ(got->size(), 1u);
    EXPECT_EQ(rig.server.requests().back().target,
              fmt::format("/fapi/v1/aggTrades?symbol=BTCUSDT&limit=1000&startTime={}&endTime={}", ten_twenty,
                          ten_twenty + kHour - 1));
    EXPECT_TRUE(logs.contains("Vision aggTrades zip not published for 2023-11-13, REST fallback (UTC yesterday)"));
  }
  {  // two days back, not published: empty, no REST
    ArchiveRig rig;
    auto w = rig.worker(MarketKind::LinearPerps);
    LogCapture logs;
    auto got = fetch_trades(w, rig.urls, info, ten_twenty - 86'400'000, rig.cache.path());
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
    EXPECT_EQ(rig.server.requests().size(), 1u);
    EXPECT_TRUE(logs.contains("Vision aggTrades zip not published for 2023-11-12, skip REST fallback"));
  }
  {  // today, the future, and no cache folder go to REST (or nowhere)
    ArchiveRig rig;
    rig.serve("/fapi/v1/aggTrades", rest_rows);
    auto w = rig.worker(MarketKind::LinearPerps);
    const std::uint64_t today = kYesterday + 86'400'000;
    ASSERT_TRUE(fetch_trades(w, rig.urls, info, today, rig.cache.path()));
    auto future = fetch_trades(w, rig.urls, info, static_cast<std::uint64_t>(kNow) + 60'000, rig.cache.path());
    ASSERT_TRUE(future);
    EXPECT_TRUE(future->empty());
    ASSERT_TRUE(fetch_trades(w, rig.urls, info, ten_twenty, std::nullopt));
    EXPECT_EQ(rig.paths(), (std::vector<std::string>{"/fapi/v1/aggTrades", "/fapi/v1/aggTrades"}));
    auto huge = fetch_trades(w, rig.urls, info, std::uint64_t{1} << 63, rig.cache.path());
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().kind(), AdapterError::Kind::InvalidRequest);
  }
  {  // the day fetch consumes the file
    ArchiveRig rig;
    rig.serve(std::string(kUsdmYesterday), one_day_zip(kYesterday));
    auto w = rig.worker(MarketKind::LinearPerps);
    auto got = vision_day_fetch(w, rig.urls, info, rig.cache.path(), kYesterdayDate);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 2u);
    EXPECT_TRUE(rig.files().empty());
  }
}

TEST(BinanceVisionDayStream, DeliversHoursThenDeletesTheFile) {
  ArchiveRig rig;
  rig.serve(std::string(kUsdmYesterday), one_day_zip(kYesterday));
  auto w = rig.worker(MarketKind::LinearPerps);
  auto info = info_of("BTCUSDT", Exchange::BinanceLinear);
  auto [tx, rx] = make_channel<ArchiveHourBatch>(1);  // the reader waits for the consumer
  std::vector<std::uint64_t> hours;
  std::thread consumer([&rx = rx, &hours] {
    while (auto b = rx.recv_blocking(30s)) hours.push_back(b->hour_start_ms);
  });
  auto count = vision_day_stream(w, rig.urls, info, rig.cache.path(), kYesterdayDate, tx);
  consumer.join();  // the channel closed after the last batch
  ASSERT_TRUE(count) << to_string(count.error());
  EXPECT_EQ(*count, 2u);
  EXPECT_EQ(hours, (std::vector<std::uint64_t>{kYesterday, kYesterday + kHour}));
  EXPECT_TRUE(rig.files().empty());
}

TEST(BinanceVisionDayStream, ConsumerThatLeftKeepsTheCachedFile) {
  ArchiveRig rig;
  write_file(rig.cache.path() / kUsdmYesterdayFile, one_day_zip(kYesterday));
  auto w = rig.worker(MarketKind::LinearPerps);
  auto [tx, rx] = make_channel<ArchiveHourBatch>(1);
  { auto drop = std::move(rx); }
  auto count = vision_day_stream(w, rig.urls, info_of("BTCUSDT", Exchange::BinanceLinear), rig.cache.path(),
                                 kYesterdayDate, tx);
  ASSERT_FALSE(count);
  EXPECT_ERROR(count.error(), AdapterError::invalid_request("Vision aggTrades stream receiver closed"));
  EXPECT_TRUE(rig.server.requests().empty());
  EXPECT_EQ(rig.files(), std::vector<fs::path>{kUsdmYesterdayFile});

  // A corrupt cached file is fetched again once, then streamed.
  write_file(rig.cache.path() / kUsdmYesterdayFile, "garbage");
  rig.serve(std::string(kUsdmYesterday), one_day_zip(kYesterday));
  auto [tx2, rx2] = make_channel<ArchiveHourBatch>(4);
  auto again = vision_day_stream(w, rig.urls, info_of("BTCUSDT", Exchange::BinanceLinear), rig.cache.path(),
                                 kYesterdayDate, tx2);
  ASSERT_TRUE(again) << to_string(again.error());
  EXPECT_EQ(*again, 2u);
  EXPECT_EQ(rig.server.requests().size(), 1u);
  EXPECT_TRUE(rig.files().empty());
}

}  // namespace
}  // namespace qv::market::binance
