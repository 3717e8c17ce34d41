#include "market/http/decode.hpp"
#include "base/json/record_table.hpp"

#include <gtest/gtest.h>

#include "testing/log_capture.hpp"

namespace qv::market::http {
namespace {

struct Row {
  double open_interest = 0;
  std::int64_t time = 0;
};

}  // namespace
}  // namespace qv::market::http

template <>
struct qv::json::Record<qv::market::http::Row> {
  using T = qv::market::http::Row;
  static constexpr std::string_view name = "DeCurrentOpenInterest";
  static constexpr auto fields =
      std::make_tuple(required<FloatText>("openInterest", &T::open_interest), required("time", &T::time));
};

namespace qv::market::http {
namespace {

using qv::testing::LogCapture;

constexpr std::string_view kUrl = "https://api.venue.test/x";

TEST(DecodeJsonBody, TellsEmptyMarkupAndMisshapedBodiesApart) {
  std::string long_bad(5000, 'x');
  struct Case {
    std::string body;
    std::string message;
  } cases[] = {
      {" \n\u3000\u00a0\u2003", "Empty response body | url=https://api.venue.test/x"},
      {" \n<html><body>busy</body></html>",
       "Non-JSON (HTML?) response | url=https://api.venue.test/x | len=32 | preview=<html><body>busy</body></html>"},
      {"\xef\xbb\xbf<html>", "JSON parse failed: "},
      {"{}", "JSON parse failed: invalid type: map, expected a sequence"},
      {"[] x", "JSON parse failed: trailing characters at line 1 column 4 | url=https://api.venue.test/x | "
               "response_len=4 | preview=[] x"},
      {long_bad, "preview=" + std::string(200, 'x') + "..."},
      {R"([{"openInterest":1.5,"time":1}])", "expected a string"},
      {R"([{"openInterest":"1,5","time":1}])", "invalid float literal"},
      {R"([{"openInterest":"","time":1}])", "cannot parse float from empty string"},
  };
  for (const auto& c : cases) {
    LogCapture logs;
    auto got = decode_json_body<std::vector<Row>>(kUrl, c.body);
    ASSERT_FALSE(got) << c.body;
    EXPECT_EQ(got.error().kind(), AdapterError::Kind::Parsing);
    EXPECT_NE(got.error().text().find(c.message), std::string::npos) << got.error().text();
    auto records = logs.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "market::adapter::http");
    EXPECT_EQ(records[0].text, got.error().text());
  }
}

TEST(DecodeJsonBody, ReadsRecordsAndEmptyListsSilently) {
  LogCapture logs;
  auto rows = decode_json_body<std::vector<Row>>(kUrl, "[{\"openInterest\":\"0.00012\",\"time\":5},"
                                                       "{\"openInterest\":\"-1e-3\",\"time\":6}] \n");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].open_interest, 0.00012);
  EXPECT_EQ((*rows)[1].open_interest, -1e-3);
  auto empty = decode_json_body<std::vector<Row>>(kUrl, "[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto one = decode_json_body<Row>(kUrl, "[1]");
  ASSERT_FALSE(one);
  EXPECT_TRUE(logs.records().size() == 1);
}

TEST(LogUnsupportedTicker, AcceptsLettersDigitsDashAndUnderscore) {
  struct Case {
    std::string_view symbol;
    bool ok;
  } cases[] = {{"BTCUSDT", true}, {"BTC-USDT-SWAP", true}, {"1000PEPE_PERP", true}, {"", true},
               {"币安币USDT", true}, {"BTC/USDT", false}, {"BTC USDT", false}};
  for (const auto& c : cases) {
    for (bool warn : {false, true}) {
      LogCapture logs;
      EXPECT_EQ(log_unsupported_ticker(Exchange::BinanceLinear, c.symbol, warn), c.ok) << c.symbol;
      bool logged = logs.contains(fmt::format("Unsupported ticker: 'Binance Linear': {}", c.symbol));
      EXPECT_EQ(logged, warn && !c.ok) << c.symbol;
    }
  }
}

}  // namespace
}  // namespace qv::market::http
