#include "domain/paper/paper_account.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"
#include "testing/record_sources.hpp"

namespace qv::domain {
namespace {

using PaperJson = nlohmann::json;
using testing::ErrorCase;
using testing::expect_reads;
using testing::read_both_equal;

constexpr double kPaperNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPaperInf = std::numeric_limits<double>::infinity();

PaperAccount full_account() {
  PaperAccount a;
  a.capital = 25000.5;
  a.commission_value = 0.0004;
  a.leverage = 20;
  a.crypto_execution.commission_value = 0.001;
  a.crypto_execution.lot_step = 0.001;
  a.metal_execution.spread = 0.5;
  a.forex_execution = {0, 0.5, 500, 0.00002, 1.5, 100000, 0.01, 0.01};
  a.index_execution.leverage = 0.5;
  a.agent_risk_policy = {1.5, 20, 0.25, 40, 1, 2.5, 5, 12};
  a.agent_risk_state = {1'700'006'400'000, 24000.25, 26000, {1'700'006'500'000, 1'700'006'600'000},
                        1'700'006'700'000, "日内亏损超限"};
  PaperAgentRunner& r = a.agent_runner;
  r.enabled = true;
  r.run_id = "paper-1700006400000-0011223344556677";
  r.pane_id = 42;
  r.market = "BinanceLinear:BTCUSDT";
  r.timeframe_ms = -60000;
  r.script_id = "breakout";
  r.source_hash = std::string(64, 'a');
  r.params = PaperJson{{"length", 20}, {"mode", "fast"}, {"ratio", 1.5}};
  r.checkpoint = PaperJson{{"b", PaperJson::array({1, 2})}, {"a", nullptr}};
  r.last_processed_bar_ms = 1'700'006'340'000;
  r.outbox_bar_ms = 1'700'006'340'000;
  r.outbox_created_at_ms = 1'700'006'400'100;
  r.outbox_last_progress_at_ms = 1'700'006'400'200;
  r.outbox_actions = {PaperJson{{"type", "close"}}, PaperJson{{"type", "cancel_all"}}};
  r.outbox_next_action = 1;
  r.outbox_results = {PaperJson{{"ok", true}}};
  r.status = "outbox_pending";
  r.last_error = "第一行\n\"quoted\"";
  r.last_decision = PaperJson{{"event", "bar_claimed"}, {"bar_ms", 1'700'006'340'000}};
  r.audit = {PaperJson{{"event", "started"}, {"outcome", "ok"}, {"time_ms", 1}, {"details", PaperJson::object()}}};
  a.agent_command_receipts = {
      {std::string(64, 'f'), "fp-1", "paper.kill_switch.engage", std::numeric_limits<std::uint64_t>::max(), nullptr},
      {"k2", "fp-2", "paper.order.place", 5, PaperJson{{"order_id", 7}}}};
  PaperIncident inc;
  inc.key = "risk_breaker";
  inc.severity = PaperIncidentSeverity::Critical;
  inc.status = PaperIncidentStatus::Resolved;
  inc.opened_at_ms = 10;
  inc.last_seen_at_ms = 20;
  inc.resolved_at_ms = 30;
  inc.occurrences = 4;
  inc.evidence.value = PaperJson{{"loss_pct", 2.5}};
  inc.automatic_action = "halted agent entries";
  inc.manual_recovery = "review and resume";
  a.paper_incidents = {inc, PaperIncident{}};
  a.blotter_height = 150.7f;
  a.blotter_collapsed = true;
  a.position_columns = 3;
  a.position_table_style.panel_color = Rgba{10, 20, 30, 128};
  a.position_table_style.header_font_size = 16.5f;
  a.position_table_style.header_align = HeaderAlign::Right;
  BookPersist book;
  book.realized = 12.5;
  book.activity = {"opened"};
  book.next_trade_id = 3;
  a.book = StoredBook(book);
  a.name = "练习账户";
  return a;
}

TEST(PaperAccount, GoldenForms) {
  testing::expect_golden(PaperAccount{}, "domain/paper/testdata/paper_account_default");
  testing::expect_golden(full_account(), "domain/paper/testdata/paper_account_full");
}

TEST(PaperAccount, EmptyFormsReadAsTheDefaultAccount) {
  for (const char* text : {"{}", "[]", R"({"future_key": {"nested": [1, {"x": null}]}})"}) {
    auto a = read_both_equal<PaperAccount>(text);
    ASSERT_TRUE(a) << text;
    EXPECT_TRUE(*a == PaperAccount{}) << text;
  }
  const PaperAccount d;
  EXPECT_EQ(d.capital, 100000.0);
  EXPECT_EQ(d.blotter_height, 200.0f);
  EXPECT_EQ(d.position_columns, 20479u);
  EXPECT_EQ(d.position_table_style.header_font_size, 14.0f);
  EXPECT_FALSE(d.book.has_value());
  const PaperAgentRiskPolicy p = *read_both_equal<PaperAgentRiskPolicy>("{}");
  EXPECT_EQ(std::vector<double>({p.max_opening_notional_equity_pct, p.max_gross_notional_equity_pct,
                                 p.max_stop_risk_equity_pct, p.min_post_trade_available_equity_pct,
                                 p.max_daily_loss_equity_pct, p.max_peak_drawdown_equity_pct,
                                 double(p.max_consecutive_losses), double(p.max_entries_per_hour)}),
            std::vector<double>({2, 10, 0.5, 50, 2, 3, 3, 6}));
}

TEST(PaperAccount, ReadsEveryAcceptedForm) {
  PaperAccount legacy;
  legacy.commission_value = 0.0004;
  expect_reads<PaperAccount>(R"({"commission_value": 0.0004, "crypto_execution": {}})", legacy);

  PaperAccount small;
  small.capital = 50000;
  expect_reads<PaperAccount>("[50000]", small);

  PaperAccount right;
  right.position_table_style.header_align = HeaderAlign::Right;
  expect_reads<PaperAccount>(R"({"position_table_style": {"header_align": "right"}})", right);

  // null stands for absent in optional fields; an empty name equals none.
  expect_reads<PaperAccount>(R"({"commission_value": null, "book": null, "name": ""})", PaperAccount{});

  PaperAccount cols;
  cols.position_columns = 3;
  cols.blotter_height = 150.7f;
  expect_reads<PaperAccount>(R"({"position_columns": 3, "blotter_height": 150.7})", cols);

  PaperAgentRiskState state;
  state.entry_times_ms = {3, 1, 2};
  expect_reads<PaperAgentRiskState>(R"({"entry_times_ms": [3, 1, 2], "halted_at_ms": null})", state);

  PaperAgentRiskPolicy policy;
  policy.max_opening_notional_equity_pct = 1;
  policy.max_entries_per_hour = 0;
  expect_reads<PaperAgentRiskPolicy>("[1]", PaperAgentRiskPolicy{1});
  expect_reads<PaperAgentRiskPolicy>(R"({"max_opening_notional_equity_pct": 1, "max_entries_per_hour": 0})", policy);

  PaperExecutionProfile spread;
  spread.spread = 0.5;
  expect_reads<PaperExecutionProfile>(R"({"spread": 0.5, "lot_size": null})", spread);
  expect_reads<PaperExecutionProfile>("[null, null, null, 0.5]", spread);

  expect_reads<PaperAgentCommandReceipt>(R"({"result": null, "key_hash": "", "fingerprint": "f",
      "method": "m", "completed_at_ms": 18446744073709551615})",
                                         PaperAgentCommandReceipt{"", "f", "m", 18446744073709551615u, nullptr});

  PaperIncident incident;
  incident.severity = PaperIncidentSeverity::Warning;
  expect_reads<PaperIncident>(R"({"severity": {"warning": null}, "evidence": {}})", incident);
}

TEST(PaperAccount, RejectsWrongForms) {
  const ErrorCase account_cases[] = {
      {R"({"position_columns": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"position_columns": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"position_columns": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"name": null})", "invalid type: null, expected a string"},
      {R"({"agent_runner": null})", "invalid type: null, expected struct PaperAgentRunner"},
      {R"({"crypto_execution": null})", "invalid type: null, expected struct PaperExecutionProfile"},
      {R"({"crypto_execution": {"lot_size": "1"}})", "invalid type: string \"1\", expected f64"},
      {R"({"agent_risk_policy": {"max_consecutive_losses": 2.5}})",
       "invalid type: floating point `2.5`, expected u32"},
      {R"({"agent_risk_state": {"halt_reason": null}})", "invalid type: null, expected a string"},
      {R"({"agent_risk_state": {"entry_times_ms": [1, -1]}})", "invalid value: integer `-1`, expected u64"},
      {R"({"agent_command_receipts": [{"key_hash": "h", "fingerprint": "f", "method": "m", "result": 1}]})",
       "missing field `completed_at_ms`"},
      {R"({"agent_command_receipts": [{"key_hash": "h", "fingerprint": "f", "method": "m",
           "completed_at_ms": 1}]})",
       "missing field `result`"},
      {R"({"agent_command_receipts": [{"key_hash": "h", "fingerprint": "f", "method": "m",
           "completed_at_ms": "1", "result": 1}]})",
       "invalid type: string \"1\", expected u64"},
      {R"({"agent_command_receipts": [["h", "f", "m", 1]]})",
       "invalid length 4, expected struct PaperAgentCommandReceipt with 5 elements"},
      {R"({"paper_incidents": [{"status": "closed"}]})",
       "unknown variant `closed`, expected one of `open`, `acknowledged`, `resolved`"},
      {"null", "invalid type: null, expected struct PaperAccount"},
  };
  testing::expect_read_errors<PaperAccount>(account_cases);

  const ErrorCase runner_cases[] = {
      {R"({"pane_id": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"pane_id": 1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"timeframe_ms": "60000"})", "invalid type: string \"60000\", expected i64"},
      {R"({"status": null})", "invalid type: null, expected a string"},
      {R"({"outbox_actions": {}})", "invalid type: map, expected a sequence"},
      {"\"stopped\"", "invalid type: string \"stopped\", expected struct PaperAgentRunner"},
  };
  testing::expect_read_errors<PaperAgentRunner>(runner_cases);

  // One element more than the record has fields fails (the wording differs by source).
  for (auto from : testing::kBothSources) {
    EXPECT_NE(testing::error_from<PaperAccount>(
                  from, "[1,null,null,null,null,{},{},{},{},{},{},{},[],[],200,false,20479,{},null,\"\",1]"),
              "<ok>");
    EXPECT_NE(testing::error_from<PaperAgentRunner>(
                  from, "[false,\"\",0,\"\",0,\"\",\"\",{},{},null,null,null,null,[],0,[],\"stopped\",\"\",null,[],1]"),
              "<ok>");
    EXPECT_EQ(testing::error_from<PaperAccount>(
                  from, "[1,null,null,null,null,{},{},{},{},{},{},{},[],[],200,false,20479,{},null,\"\"]"),
              "<ok>");
  }

  // Read from text, a repeated key fails, also after null; a parsed value
  // keeps the last of them.
  const std::pair<const char*, const char*> repeated[] = {
      {R"({"commission_value": null, "commission_value": 1})", "duplicate field `commission_value`"},
      {R"({"capital": 1, "capital": 2})", "duplicate field `capital`"},
      {R"({"agent_runner": {"status": "a", "status": "b"}})", "duplicate field `status`"},
      {R"({"book": null, "book": null})", "duplicate field `book`"},
  };
  for (auto [text, error] : repeated) {
    EXPECT_EQ(testing::error_from<PaperAccount>(testing::Source::Text, text), error) << text;
    EXPECT_EQ(testing::error_from<PaperAccount>(testing::Source::Value, text), "<ok>") << text;
  }
}

TEST(PaperAgentRunner, WritesOnlyWhatItHolds) {
  EXPECT_EQ(json::write(PaperAgentRunner{}),
            R"({"enabled":false,"run_id":"","pane_id":0,"market":"","timeframe_ms":0,"script_id":"",)"
            R"("source_hash":"","params":{},"checkpoint":{},"status":"stopped","last_error":"","last_decision":null})");

  PaperAgentRunner r;
  r.outbox_actions = {PaperJson{{"type", "close"}}};
  EXPECT_EQ(json::to_value(r).count("outbox_next_action"), 0u);
  EXPECT_EQ(json::to_value(r)["outbox_actions"].size(), 1u);

  // A null bar time is absent and is then left out; null JSON values stay null.
  auto read = read_both_equal<PaperAgentRunner>(
      R"({"last_processed_bar_ms": null, "params": null, "timeframe_ms": -5,
          "checkpoint": {"b": 1, "a": 2}, "ignored": [{"x": [1]}]})");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->last_processed_bar_ms);
  EXPECT_EQ(read->timeframe_ms, -5);
  const std::string text = json::write(*read);
  EXPECT_EQ(text.find("last_processed_bar_ms"), std::string::npos);
  EXPECT_NE(text.find(R"("params":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("checkpoint":{"a":2,"b":1})"), std::string::npos);
}

TEST(PaperIncident, EmptyEvidenceIsLeftOut) {
  for (const PaperJson& evidence : {PaperJson(nullptr), PaperJson::object(), PaperJson::array()}) {
    PaperIncident inc;
    inc.evidence.value = evidence;
    const std::string text = json::write(inc);
    EXPECT_EQ(text.find("evidence"), std::string::npos) << text;
    auto back = json::read<PaperIncident>(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->evidence.value.is_null());
    EXPECT_TRUE(*back == inc);
  }
  PaperIncident kept;
  kept.evidence.value = PaperJson::array({1});
  EXPECT_NE(json::write(kept).find(R"("evidence":[1])"), std::string::npos);
  EXPECT_FALSE(kept == PaperIncident{});
}

TEST(PaperAccount, BookIsKeptAsStored) {
  // A readable book comes back as a record; an unreadable one as the value
  // read, written back unchanged (keys ascending, as every stored value).
  auto readable = read_both_equal<PaperAccount>(R"({"book": {"wins": 2, "unknown": 1}})");
  ASSERT_TRUE(readable && readable->book);
  ASSERT_NE(readable->book->get(), nullptr);
  EXPECT_EQ(readable->book->get()->wins, 2u);

  for (const char* book : {"[1,2]", R"({"tickets":[{"z":1,"a":"x"}]})", "\"text\""}) {
    const std::string text = std::string(R"({"book":)") + book + "}";
    auto a = read_both_equal<PaperAccount>(text);
    ASSERT_TRUE(a && a->book) << text;
    EXPECT_EQ(a->book->get(), nullptr) << text;
    const std::string written = json::write(*a);
    EXPECT_NE(written.find(std::string(R"("book":)") + PaperJson::parse(book).dump()), std::string::npos) << written;
  }
}

// Every float field of the account: a non-finite value is written so that
// the text reads back, to the field's default (optional ones: absent).
TEST(PaperAccount, NonFiniteFloatsReadBackAsDefaults) {
  struct Case {
    const char* field;
    std::function<void(PaperAccount&, double)> set;
  };
  const Case cases[] = {
      {"capital", [](PaperAccount& a, double v) { a.capital = v; }},
      {"commission_value", [](PaperAccount& a, double v) { a.commission_value = v; }},
      {"leverage", [](PaperAccount& a, double v) { a.leverage = v; }},
      {"spread", [](PaperAccount& a, double v) { a.spread = v; }},
      {"slippage_bps", [](PaperAccount& a, double v) { a.slippage_bps = v; }},
      {"crypto commission", [](PaperAccount& a, double v) { a.crypto_execution.commission_value = v; }},
      {"metal limit commission", [](PaperAccount& a, double v) { a.metal_execution.limit_commission_value = v; }},
      {"forex leverage", [](PaperAccount& a, double v) { a.forex_execution.leverage = v; }},
      {"index spread", [](PaperAccount& a, double v) { a.index_execution.spread = v; }},
      {"slippage", [](PaperAccount& a, double v) { a.crypto_execution.slippage_bps = v; }},
      {"lot size", [](PaperAccount& a, double v) { a.crypto_execution.lot_size = v; }},
      {"min lot", [](PaperAccount& a, double v) { a.crypto_execution.min_lot = v; }},
      {"lot step", [](PaperAccount& a, double v) { a.crypto_execution.lot_step = v; }},
      {"opening pct", [](PaperAccount& a, double v) { a.agent_risk_policy.max_opening_notional_equity_pct = v; }},
      {"gross pct", [](PaperAccount& a, double v) { a.agent_risk_policy.max_gross_notional_equity_pct = v; }},
      {"stop pct", [](PaperAccount& a, double v) { a.agent_risk_policy.max_stop_risk_equity_pct = v; }},
      {"available pct",
       [](PaperAccount& a, double v) { a.agent_risk_policy.min_post_trade_available_equity_pct = v; }},
      {"daily pct", [](PaperAccount& a, double v) { a.agent_risk_policy.max_daily_loss_equity_pct = v; }},
      {"drawdown pct", [](PaperAccount& a, double v) { a.agent_risk_policy.max_peak_drawdown_equity_pct = v; }},
      {"day start equity", [](PaperAccount& a, double v) { a.agent_risk_state.day_start_equity = v; }},
      {"peak equity", [](PaperAccount& a, double v) { a.agent_risk_state.peak_equity = v; }},
      {"blotter height", [](PaperAccount& a, double v) { a.blotter_height = static_cast<float>(v); }},
      {"header font size",
       [](PaperAccount& a, double v) { a.position_table_style.header_font_size = static_cast<float>(v); }},
  };
  for (const Case& c : cases) {
    for (double bad : {kPaperNaN, kPaperInf, -kPaperInf}) {
      PaperAccount a;
      c.set(a, bad);
      for (auto style : {json::Style::Compact, json::Style::Pretty}) {
        auto back = json::read<PaperAccount>(json::write(a, style));
        ASSERT_TRUE(back) << c.field << " " << bad;
        EXPECT_TRUE(*back == PaperAccount{}) << c.field << " " << bad << ": " << json::write(*back);
      }
    }
  }
  // Files written before held null in place of such numbers.
  expect_reads<PaperAccount>(R"({"capital": null, "blotter_height": null, "agent_risk_state": {"peak_equity": null}})",
                             PaperAccount{});
}

// NaN equals NaN in record equality, so a NaN never makes a record look
// changed; other values still differ.
TEST(PaperAccount, EqualityTakesNaNAsEqual) {
  PaperAccount a;
  a.capital = kPaperNaN;
  a.crypto_execution.spread = kPaperNaN;
  a.position_table_style.header_font_size = std::nanf("");
  PaperAccount b = a;
  EXPECT_TRUE(a == b);
  b.crypto_execution.spread = 0.0;
  EXPECT_FALSE(a == b);
  // Integer and float kinds of free-form values differ.
  PaperAccount c;
  PaperAccount d;
  c.agent_runner.params = PaperJson{{"n", 1}};
  d.agent_runner.params = PaperJson{{"n", 1.0}};
  EXPECT_FALSE(c == d);
}

TEST(PaperAgentRunner, ReloadPausesAnEnabledRunner) {
  const std::string note = "Quorvane reloaded a Paper strategy checkpoint; explicit resume is required";
  struct Case {
    bool enabled;
    std::string last_error;
    std::string status_after;
    std::string error_after;
  };
  const Case cases[] = {
      {true, "feed lost", "paused_recovery_required", "feed lost; " + note},
      {true, "   ", "paused_recovery_required", note},
      {true, "", "paused_recovery_required", note},
      {false, "feed lost", "running", "feed lost"},
  };
  for (const Case& c : cases) {
    PaperAgentRunner r;
    r.enabled = c.enabled;
    r.status = "running";
    r.last_error = c.last_error;
    pause_runner_after_reload(r);
    EXPECT_FALSE(r.enabled);
    EXPECT_EQ(r.status, c.status_after) << c.last_error;
    EXPECT_EQ(r.last_error, c.error_after);
  }
  // The joined text is cut to 4096 characters, never inside one.
  PaperAgentRunner r;
  r.enabled = true;
  r.last_error = std::string(4090, 'x') + "中文";
  pause_runner_after_reload(r);
  EXPECT_EQ(r.last_error, std::string(4090, 'x') + "中文; Qu");
}

TEST(PaperAccount, CompactTextAndRevisionDependOnlyOnTheRecords) {
  std::string none;
  paper_account_list_to_json(none, {});
  EXPECT_EQ(none, "[]");

  const PaperAccount full = full_account();
  const std::vector<PaperAccount> others{PaperAccount{}, full};
  std::string list;
  paper_account_list_to_json(list, others);
  EXPECT_EQ(list, "[" + json::write(PaperAccount{}) + "," + json::write(full) + "]");

  // Equal records give equal bytes, so an equal revision; a copy read back
  // from its pretty text is such a record.
  const PaperAccount copy = *json::read<PaperAccount>(json::write(full, json::Style::Pretty));
  EXPECT_EQ(paper_revision(full, others), paper_revision(copy, others));
  EXPECT_NE(paper_revision(full, others), paper_revision(PaperAccount{}, others));
  // The digest of `[<default account>,[]]`, pinned so that any change of the
  // compact bytes shows.
  EXPECT_EQ(paper_revision(PaperAccount{}, {}), "d283397bdcd420cf7c54d4a9df7b1a6de5bbe14eda687500b33008b64f06b44b");
}

TEST(PositionTableStyle, FontSizeSanitized) {
  const std::pair<float, float> cases[] = {{std::nanf(""), 14}, {8, 10}, {30, 20}, {16.5f, 16.5f}, {INFINITY, 14}};
  for (auto [in, out] : cases) {
    PositionTableStyle s;
    s.header_font_size = in;
    s.header_align = HeaderAlign::Left;
    const PositionTableStyle got = font_size_sanitized(s);
    EXPECT_EQ(got.header_font_size, out) << in;
    EXPECT_EQ(got.header_align, HeaderAlign::Left);
  }
}

TEST(PaperAccount, MutatedTextsReadBackStable) {
  testing::expect_mutations_safe<PaperAccount>(
      testing::file_text(testing::source_path("domain/paper/testdata/paper_account_full.pretty.json")), 57, 3000);
}

}  // namespace
}  // namespace qv::domain
