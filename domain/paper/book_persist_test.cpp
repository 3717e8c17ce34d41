#include "domain/paper/book_persist.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/file_text.hpp"
#include "testing/log_capture.hpp"
#include "testing/record_golden.hpp"
#include "testing/record_sources.hpp"

namespace qv::domain {
namespace {

using market::Exchange;
using market::Ticker;
using testing::expect_fails;
using testing::expect_reads;

const Ticker kBtc{"BTCUSDT", Exchange::BinanceLinear};

BookPersist full_book() {
  BookPersist b;
  b.commission_separate_from_price = true;
  b.round_trip_stats = true;
  TicketPersist t{kBtc, 7, "buy", 64000.5, 0.25};
  t.stop = 63000;
  t.target = 66000;
  t.armed_stop = 63100;
  t.armed_target = 65900;
  t.stop_locked = true;
  t.target_locked = true;
  t.filled = false;
  t.confirm_pending = true;
  t.reduce_only = true;
  t.hedge = true;
  t.leverage = 10;
  t.tick = 0.1;
  b.tickets = {t};
  b.positions = {PosPersist{kBtc, 0.5, 60000, std::nullopt}, PosPersist{kBtc, -0.1, 61000, "sell"}};
  b.realized = -12.75;
  b.wins = 3;
  b.losses = 2;
  b.breakevens = 1;
  b.sum_win = 150.5;
  b.sum_loss = -163.25;
  ClosedPersist c;
  c.trade_id = 4;
  c.ticker = kBtc;
  c.side = "sell";
  c.qty = 0.2;
  c.entry = 61000;
  c.exit = 60500;
  c.pnl = 99.5;
  c.gross_pnl = 100;
  c.costs = {0.25, 0.125, 0.0625, -0.5};
  c.opened_at_ms = 1'700'000'000'000;
  c.closed_at_ms = 1'700'000'360'000;
  c.mae = -20;
  c.mfe = 140;
  c.tags = "breakout,\"scalp\"";
  c.note = "第一笔\n";
  c.kind = "target";
  b.closed = {c};
  b.activity = {"opened 0.5 BTCUSDT", ""};
  b.balance_log = {BalancePersist{12.5, "deposit"}, BalancePersist{-3, ""}};
  OpenTradePersist o;
  o.ticker = kBtc;
  o.hedge_side = "buy";
  o.id = 5;
  o.opened_at_ms = 1'700'000'100'000;
  o.side = "buy";
  o.qty = 0.5;
  o.reference_avg = 60000;
  o.high = 61500;
  o.low = 59000;
  o.costs = {1, 2, 3, 4};
  o.last_funding_time_ms = 1'700'000'200'000;
  o.leverage = 5;
  o.settled_pnl = 7.5;
  b.open_trades = {o};
  b.next_trade_id = 6;
  return b;
}

TEST(BookPersist, ShortFormsAndMissingKeysTakeTheDefaults) {
  expect_reads<BookPersist>("{}", BookPersist{});
  expect_reads<BookPersist>("[]", BookPersist{});
  BookPersist first_only;
  first_only.commission_separate_from_price = true;
  expect_reads<BookPersist>("[true]", first_only);
  expect_reads<BookPersist>("[true, false, []]", first_only);
  BookPersist one_balance;
  one_balance.balance_log = {BalancePersist{12.5, "fee"}};
  expect_reads<BookPersist>(R"({"balance_log": [[12.5, "fee"]], "unknown": {"x": [1]}})", one_balance);

  expect_reads<ExecutionCosts>("{}", ExecutionCosts{});
  expect_reads<ExecutionCosts>("[0.5]", ExecutionCosts{0.5, 0, 0, 0});
  expect_reads<ExecutionCosts>(R"({"funding": 2, "other": "x"})", ExecutionCosts{0, 0, 0, 2});

  expect_reads<PosPersist>(R"(["BinanceLinear:BTCUSDT", 0.5, 60000])", PosPersist{kBtc, 0.5, 60000, {}});
  expect_reads<PosPersist>(R"(["BinanceLinear:BTCUSDT", 0.5, 60000, null])", PosPersist{kBtc, 0.5, 60000, {}});
  expect_reads<PosPersist>(R"({"avg": 1, "qty": 2, "ticker": "BinanceLinear:BTCUSDT", "hedge_side": null})",
                           PosPersist{kBtc, 2.0, 1.0, {}});

  OpenTradePersist nine{kBtc, "sell", 5, 1'700'000'000'000, "buy", 0.5, 60000, 61000, 59000, {}, 0, 0, 0};
  expect_reads<OpenTradePersist>(
      R"(["BinanceLinear:BTCUSDT", "sell", 5, 1700000000000, "buy", 0.5, 60000, 61000, 59000])", nine);
  expect_reads<OpenTradePersist>(
      R"({"ticker": "BinanceLinear:BTCUSDT", "hedge_side": "sell", "id": 5, "opened_at_ms": 1700000000000,
          "side": "buy", "qty": 0.5, "reference_avg": 60000, "high": 61000, "low": 59000})",
      nine);
  // Costs in either of their own forms.
  nine.costs = {1, 2, 3, 4};
  expect_reads<OpenTradePersist>(
      R"(["BinanceLinear:BTCUSDT", "sell", 5, 1700000000000, "buy", 0.5, 60000, 61000, 59000, [1, 2, 3, 4]])",
      nine);

  TicketPersist ticket{kBtc, 3, "sell", 100, 2};
  ticket.filled = true;
  expect_reads<TicketPersist>(
      R"({"ticker": "BinanceLinear:BTCUSDT", "id": 3, "side": "sell", "price": 100, "qty": 2, "filled": true})",
      ticket);

  ClosedPersist closed;
  closed.ticker = kBtc;
  closed.side = "buy";
  closed.qty = 1;
  closed.entry = 2;
  closed.exit = 3;
  closed.pnl = 1;
  closed.kind = "manual";
  expect_reads<ClosedPersist>(R"({"ticker": "BinanceLinear:BTCUSDT", "side": "buy", "qty": 1, "entry": 2,
                                  "exit": 3, "pnl": 1, "kind": "manual"})",
                              closed);
  expect_reads<BalancePersist>(R"({"realized": 1.5, "note": ""})", BalancePersist{1.5, ""});
}

// Earlier writers stored a non-finite float as null: it reads as 0.0.
TEST(BookPersist, NullFloatsReadAsZero) {
  expect_reads<PosPersist>(R"(["BinanceLinear:BTCUSDT", null, null])", PosPersist{kBtc, 0, 0, {}});
  BookPersist b;
  expect_reads<BookPersist>(R"({"realized": null, "sum_win": null, "sum_loss": null})", b);
  expect_reads<ExecutionCosts>("[null, null, null, null]", ExecutionCosts{});
}

TEST(BookPersist, Failures) {
  const testing::FailCase cases[] = {
      {&expect_fails<BookPersist>, R"({"wins": 2.0})", "invalid type: floating point `2.0`, expected u32"},
      {&expect_fails<BookPersist>, R"({"wins": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {&expect_fails<BookPersist>, R"({"losses": -1})", "invalid value: integer `-1`, expected u32"},
      {&expect_fails<BookPersist>, R"({"next_trade_id": 1.5})", "invalid type: floating point `1.5`, expected u64"},
      {&expect_fails<BookPersist>, R"({"balance_log": [[12.5]]})",
       "invalid length 1, expected struct BalancePersist with 2 elements"},
      {&expect_fails<BookPersist>, R"({"balance_log": [[]]})",
       "invalid length 0, expected struct BalancePersist with 2 elements"},
      {&expect_fails<BookPersist>, R"({"balance_log": [[1, "a", 2]]})",
       "invalid length 3, expected fewer elements in array"},
      {&expect_fails<BookPersist>, R"({"activity": ["ok", 1]})", "invalid type: integer `1`, expected a string"},
      {&expect_fails<BookPersist>, R"({"tickets": {}})", "invalid type: map, expected a sequence"},
      {&expect_fails<BookPersist>, "[false,false,[],[],0,0,0,0,0,0,[],[],[],[],0,0]",
       "invalid length 16, expected fewer elements in array"},
      {&expect_fails<BookPersist>, "null", "invalid type: null, expected struct BookPersist"},
      // One bad entry deep inside fails the whole book.
      {&expect_fails<BookPersist>,
       R"({"closed": [{"ticker": "BinanceLinear:BTCUSDT", "side": "buy", "qty": 1, "entry": 2, "exit": 3, "pnl": 1}]})",
       "missing field `kind`"},
      {&expect_fails<BalancePersist>, R"({"realized": 1})", "missing field `note`"},
      {&expect_fails<BalancePersist>, R"({})", "missing field `realized`"},
      {&expect_fails<ExecutionCosts>, "[1, 2, 3, 4, 5]", "invalid length 5, expected fewer elements in array"},
      {&expect_fails<ExecutionCosts>, R"("x")", "invalid type: string \"x\", expected struct ExecutionCosts"},
      {&expect_fails<ExecutionCosts>, R"({"spread": "1"})", "invalid type: string \"1\", expected f64"},
      {&expect_fails<PosPersist>, "[]", "invalid length 0, expected struct PosPersist with 4 elements"},
      {&expect_fails<PosPersist>, R"(["BinanceLinear:BTCUSDT", 0.5, 60000, 1])",
       "invalid type: integer `1`, expected a string"},
      {&expect_fails<PosPersist>, R"({"ticker": "BinanceLinear:BTCUSDT", "qty": 1})", "missing field `avg`"},
      {&expect_fails<PosPersist>, R"({"qty": 1, "avg": 1})", "missing field `ticker`"},
      {&expect_fails<PosPersist>, R"([7, 1, 1])", "data did not match any variant of untagged enum TickerDe"},
      {&expect_fails<OpenTradePersist>, R"(["BinanceLinear:BTCUSDT", null])",
       "invalid length 2, expected struct OpenTradePersist with 13 elements"},
      {&expect_fails<OpenTradePersist>,
       R"(["BinanceLinear:BTCUSDT", null, 1, 1.7e12, "buy", 1, 1, 1, 1])",
       "invalid type: floating point `1.7e+12`, expected u64"},
      {&expect_fails<OpenTradePersist>, R"(["BinanceLinear:BTCUSDT", null, 1, -1, "buy", 1, 1, 1, 1])",
       "invalid value: integer `-1`, expected u64"},
      {&expect_fails<OpenTradePersist>,
       R"(["BinanceLinear:BTCUSDT", null, 1, 1, "buy", 1, 1, 1, 1, "costs"])",
       "invalid type: string \"costs\", expected struct ExecutionCosts"},
      {&expect_fails<TicketPersist>,
       R"(["BinanceLinear:BTCUSDT", 1, "buy", 1, 1, 0, 0, 0, 0, false, false])",
       "invalid length 11, expected struct TicketPersist with 17 elements"},
      {&expect_fails<TicketPersist>, R"(["BinanceLinear:BTCUSDT", 1, "buy", 1, 1])",
       "invalid length 11, expected struct TicketPersist with 17 elements"},
      {&expect_fails<TicketPersist>,
       R"({"ticker": "BinanceLinear:BTCUSDT", "id": 3, "side": "sell", "price": 100, "qty": 2, "filled": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {&expect_fails<TicketPersist>,
       R"({"ticker": "BinanceLinear:BTCUSDT", "id": 3, "side": "sell", "price": 100, "qty": 2})",
       "missing field `filled`"},
      {&expect_fails<ClosedPersist>, "[]", "invalid length 1, expected struct ClosedPersist with 16 elements"},
      {&expect_fails<ClosedPersist>, R"([1, "BinanceLinear:BTCUSDT", "buy", 1, 1, 1, 1, 0])",
       "invalid length 15, expected struct ClosedPersist with 16 elements"},
      {&expect_fails<ClosedPersist>,
       R"({"ticker": "BinanceLinear:BTCUSDT", "side": "buy", "qty": 1, "entry": 2, "exit": 3, "pnl": 1,
           "kind": "x", "note": null})",
       "invalid type: null, expected a string"},
  };
  testing::expect_failures(cases);
}

// The stored form is a parsed value: every key, ascending.
TEST(BookPersist, GoldenStoredForms) {
  testing::expect_golden(StoredBook{}, "domain/paper/testdata/book_default");
  testing::expect_golden(StoredBook{full_book()}, "domain/paper/testdata/book_full");
  EXPECT_EQ(book_to_value(full_book()), nlohmann::json::parse(json::write(StoredBook{full_book()})));
}

TEST(BookPersist, NonFiniteFloatsAreWrittenSoTheyReadBack) {
  BookPersist b;
  b.realized = std::numeric_limits<double>::quiet_NaN();
  b.positions = {PosPersist{kBtc, std::numeric_limits<double>::infinity(), std::nan(""), {}}};
  const std::string text = json::write(StoredBook{b});
  auto back = json::read<StoredBook>(text);
  ASSERT_TRUE(back.has_value());
  ASSERT_NE(back->get(), nullptr) << text;
  EXPECT_EQ(back->get()->realized, 0.0);
  EXPECT_EQ(back->get()->positions.at(0).avg, 0.0);
  EXPECT_TRUE(std::isfinite(back->get()->positions.at(0).qty));
}

// A stored value that is not a readable book survives a save unchanged, and
// the loss is logged with where it happened.
TEST(BookPersist, UnreadableStoredBookIsKeptAndWrittenBack) {
  const char* stored_texts[] = {
      R"({"closed":[{"ticker":"BinanceLinear:BTCUSDT"}],"wins":3,"x":[1,1.0,"s"]})",
      R"({"wins":-1})",
      R"("not a book")",
      R"([1,2,3])",
  };
  for (const char* text : stored_texts) {
    SCOPED_TRACE(text);
    testing::LogCapture logs(log::Level::Warn);
    auto slot = StoredBook::restore(nlohmann::json::parse(text), "paper_others[1].book");
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_TRUE(logs.contains("paper_others[1].book")) << "the fallback is logged with its path";
    EXPECT_EQ(json::write(slot), json::write(nlohmann::json::parse(text)));
    auto again = json::read<StoredBook>(json::write(slot, json::Style::Pretty));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(*again == slot);
  }
  // Integers and floats stay apart in the kept value.
  EXPECT_FALSE(StoredBook::restore(nlohmann::json::parse(R"({"wins":-1,"x":1})"), "b") ==
               StoredBook::restore(nlohmann::json::parse(R"({"wins":-1,"x":1.0})"), "b"));
}

TEST(BookPersist, MutatedStoredBooksNeverBreakTheRoundTrip) {
  const std::string full = json::write(StoredBook{full_book()}, json::Style::Pretty);
  testing::expect_mutations_safe<StoredBook>(full, 17, 1500);
  testing::expect_mutations_safe<BookPersist>(full, 18, 1500);
}

}  // namespace
}  // namespace qv::domain
