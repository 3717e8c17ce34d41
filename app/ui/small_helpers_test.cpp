// Tape, venue and subplot lists; record field matchers and the price
// snapshot; the two error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/ui/error_texts.hpp"
#include "app/ui/list_builders.hpp"
#include "app/ui/record_fields.hpp"

namespace qv::app {
namespace {

struct TapeTestRow {
  double price;
  double size;
  bool is_sell;
  int id;
};

std::vector<int> visible_ids(const std::vector<TapeTestRow>& rows, const TapeFilter& f) {
  std::vector<int> ids;
  for (const TapeTestRow& r : tape_visible_rows(std::span<const TapeTestRow>(rows), f, [](const TapeTestRow& r) { return r.id % 2 == 0; })) {
    ids.push_back(r.id);
  }
  return ids;
}

TEST(TapeRows, Filters) {
  const std::vector<TapeTestRow> rows{{100, 1, false, 1}, {100, 5, true, 2}, {20000, 0.5, false, 3}, {100, 10, true, 4}};
  struct Case {
    const char* name;
    TapeFilter f;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"everything off", {}, {1, 2, 3, 4}},
      {"exactly at min_qty passes", {.min_qty = 5}, {2, 4}},
      {"whale_only at the threshold", {.whale_qty = 10, .whale_only = true}, {4}},
      {"whale_qty ignored when off", {.whale_qty = 10}, {1, 2, 3, 4}},
      {"quote values", {.min_qty = 10000, .quote_values = true}, {3}},
      {"buys only", {.side = 1}, {1, 3}},
      {"sells only", {.side = 2}, {2, 4}},
      {"side above 2 means sells", {.side = 7}, {2, 4}},
      {"algorithm only", {.algorithm_only = true}, {2, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(visible_ids(rows, c.f), c.ids) << c.name;
}

TEST(VenueNames, BitsLowestFirst) {
  EXPECT_TRUE(book_venue_names(0).empty());
  EXPECT_EQ(book_venue_names(0b10001), (std::vector<std::string_view>{"Bybit", "Lighter / MEXC"}));
  EXPECT_EQ(book_venue_names(0x80), (std::vector<std::string_view>{"未知交易所"}));
  EXPECT_EQ(book_venue_names(0x2A), (std::vector<std::string_view>{"Binance", "OKX", "Bitget"}));
}

TEST(SubplotPairs, ShorterListAndSaturatingTimes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> times{-1.0, 1.9e19, nan};
  const std::vector<double> values{1, 2, 3, 4, 5};
  const auto pairs = subplot_time_value_pairs(times, values);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, 0u);
  EXPECT_EQ(pairs[1].first, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(pairs[2].first, 0u);
  EXPECT_EQ(subplot_time_value_pairs(std::vector<double>{1700000000000.7}, values)[0],
            (std::pair<std::uint64_t, double>{1700000000000u, 1}));
}

TEST(FieldMatchers, ExactNamesAndSkippedKeys) {
  EXPECT_EQ(field_position(kStoredObSampleFields, "time_ms"), 0u);
  EXPECT_EQ(field_position(kStoredObSampleFields, "obd_bands"), 8u);
  EXPECT_EQ(field_position(kStoredObSampleFields, "Time_ms"), kStoredObSampleFields.size()) << "case counts";
  EXPECT_EQ(field_position(kStoredObSampleFields, "extra"), kStoredObSampleFields.size());
  EXPECT_EQ(field_position(kArchivePolicyFields, "metric_retention_days"), 7u);
  EXPECT_EQ(field_position(kTickAnomalyResponseFields, "action"), 6u);
  EXPECT_EQ(tick_anomaly_action_from_text("repair_already_queued"), TickAnomalyAction::RepairAlreadyQueued);
  EXPECT_EQ(tick_anomaly_action_from_text("R2_republished"),
            std::unexpected(std::string("unknown variant `R2_republished`, expected one of `none`, "
                                        "`client_redownload`, `server_repair_queued`, `repair_already_queued`, "
                                        "`r2_republished`")));
}

struct PricedInstrument {
  std::optional<market::Ticker> ticker;
};
enum class PriceSource : std::uint8_t { Server, Direct };

TEST(PriceSnapshot, OnlyPositiveFinitePricesOfTheSource) {
  using market::Exchange;
  using market::Ticker;
  const Ticker btc("BTCUSDT", Exchange::BinanceLinear), eth("ETHUSDT", Exchange::BinanceLinear),
      sol("SOLUSDT", Exchange::BinanceLinear), doge("DOGEUSDT", Exchange::BinanceLinear),
      xrp("XRPUSDT", Exchange::BinanceLinear);
  std::unordered_map<Ticker, SourcedPrice<PriceSource>> table{
      {btc, {PriceSource::Server, 64000}},        {eth, {PriceSource::Server, 0}},
      {sol, {PriceSource::Direct, 150}},          {doge, {PriceSource::Server, std::numeric_limits<double>::infinity()}},
      {xrp, {PriceSource::Server, std::nan("")}},
  };
  const std::vector<PricedInstrument> list{{btc}, {eth}, {sol}, {doge}, {xrp}, {std::nullopt}, {btc}};
  const auto snap = instrument_price_snapshot(std::span<const PricedInstrument>(list), table, PriceSource::Server);
  EXPECT_EQ(snap.size(), 1u);
  EXPECT_EQ(snap.at(btc), 64000);
  table.clear();
  EXPECT_TRUE(instrument_price_snapshot(std::span<const PricedInstrument>(list), table, PriceSource::Server).empty());
}

TEST(ErrorTexts, Prefixes) {
  EXPECT_EQ(to_string(DomainError{DomainError::Kind::Fetch, ""}), "Fetch error: ");
  EXPECT_EQ(to_string(DomainError{DomainError::Kind::Layout, ""}), "Layout error: ");
  EXPECT_EQ(to_string(open_url_error("https://x", "no browser")),
            "Layout error: Failed to open URL 'https://x': no browser");
  const std::error_code io = std::make_error_code(std::errc::no_space_on_device);
  EXPECT_EQ(to_string(StateReplaceError{StateReplaceError::Kind::NotReplaced, io}),
            "state file was not replaced: " + io.message());
  EXPECT_EQ(to_string(StateReplaceError{StateReplaceError::Kind::ReplacedDirSyncFailed, io}),
            "state file may have been replaced but directory sync failed: " + io.message());
}

}  // namespace
}  // namespace qv::app
