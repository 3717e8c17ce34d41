#include "app/intake/indicator_runs.hpp"

#include <gtest/gtest.h>

#include <map>

namespace qv::app {
namespace {

using Jobs = IndicatorRunJobs<std::string, int>;
using Ticket = Jobs::Ticket;

ScriptDataContext ctx(std::uint8_t live, std::uint64_t bar, std::uint64_t version, std::uint64_t series) {
  return {live, bar, version, series};
}

TEST(ScriptChangeKind, Table) {
  struct Case {
    ScriptDataContext p, c;
    bool source_changed;
    int kind;
  };
  const Case cases[] = {
      {ctx(1, 1, 5, 1), ctx(1, 1, 6, 1), true, 6},
      {ctx(0, 0, 0, 0), ctx(1, 1, 6, 1), false, 0},   // never ran
      {ctx(0, 1, 5, 1), ctx(1, 2, 6, 1), false, 0},   // same series, recorded not live
      {ctx(1, 1, 5, 1), ctx(1, 1, 6, 1), false, 3},   // forming bar moved
      {ctx(1, 1, 5, 1), ctx(1, 2, 6, 1), false, 2},   // a bar closed
      {ctx(1, 1, 5, 1), ctx(0, 1, 6, 1), false, 2},   // no longer live
      {ctx(1, 1, 5, 1), ctx(0, 1, 6, 2), false, 2},   // new series, was live
      {ctx(0, 1, 5, 1), ctx(0, 1, 6, 2), false, 0},   // new series, neither live
      {ctx(1, 1, 5, 1), ctx(1, 2, 6, 2), false, 2},   // new series, live, bar moved
      {ctx(1, 1, 5, 1), ctx(1, 1, 6, 2), false, 0},   // new series, same bar
  };
  for (const Case& c : cases) EXPECT_EQ(script_change_kind(c.p, c.c, c.source_changed), c.kind) << &c - cases;
}

TEST(ScriptChangeRuns, CalcOnTable) {
  const CalcOn all[] = {CalcOn::History, CalcOn::BarClose, CalcOn::BarUpdate, CalcOn::Tick, CalcOn::Manual};
  const std::map<int, std::vector<bool>> expected{{0, {true, true, true, true, true}},
                                                  {6, {true, true, true, true, true}},
                                                  {2, {false, true, true, true, false}},
                                                  {3, {false, false, true, true, false}}};
  for (const auto& [kind, runs] : expected) {
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(script_change_runs(kind, all[i]), runs[i]) << kind << " " << i;
  }
}

PendingScriptRun<std::string> pending(const ScriptRunKey& key, std::uint64_t version, std::string request = "r") {
  return {key, std::move(request), {version, 1}, 0, 0, version, 0};
}

struct Config {
  std::string instance_id;
  std::string display_name;
  bool main_chart = false;
};

struct FakeEnv {
  std::map<std::uint64_t, std::vector<Config>> table;
  int persists = 0;
  std::vector<Ticket> started;
  std::vector<Config>* instances_of_chart(std::uint64_t id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
  }
  void upsert_script_instance(std::vector<Config>& list, Config c) {
    for (Config& e : list) {
      if (e.instance_id == c.instance_id) {
        e = std::move(c);
        return;
      }
    }
    list.push_back(std::move(c));
  }
  std::string display_name(const Config& c) { return c.display_name; }
  bool on_main_chart(const Config& c) { return c.main_chart; }
  void set_persist_now() { ++persists; }
  void start_script_run(Ticket t) { started.push_back(std::move(t)); }
};

class IndicatorResults : public ::testing::Test {
 protected:
  Jobs jobs;
  std::pair<Sender<ScriptRunResult<Config>>, Receiver<ScriptRunResult<Config>>> channel =
      make_channel<ScriptRunResult<Config>>(16);
  ScriptPanelApply panel;
  FakeEnv env;
  ScriptRunKey key{"rsi-1", 9};

  void send(std::variant<Config, std::string> outcome, std::uint64_t job, bool notify = false, bool add = false) {
    ASSERT_TRUE(channel.first.try_send({std::move(outcome), key, job, notify, add}));
  }
  IntakeOutcome frame() { return drain_indicator_results<Config>(jobs, channel.second, panel, env); }
};

TEST_F(IndicatorResults, OnlyTheNewestOfRapidEditsIsApplied) {
  env.table[9] = {{"rsi-1", "RSI", false}};
  auto first = jobs.register_run(pending(key, 1), std::make_shared<int>(0));
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(jobs.register_run(pending(key, 2, "second"), nullptr).has_value());
  EXPECT_FALSE(jobs.register_run(pending(key, 3, "third"), nullptr).has_value());
  EXPECT_EQ(jobs.queued.size(), 1u);
  EXPECT_EQ(jobs.queued.at(key).run.request, "third");
  EXPECT_FALSE(jobs.register_run(pending(key, 3, "third"), nullptr).has_value());  // unchanged stamp

  send(Config{"rsi-1", "first", false}, first->job_id);
  frame();
  EXPECT_EQ(env.table[9][0].display_name, "RSI");  // not applied
  ASSERT_EQ(env.started.size(), 1u);
  EXPECT_EQ(env.started[0].run.request, "third");

  send(Config{"rsi-1", "third", false}, env.started[0].job_id);
  frame();
  EXPECT_EQ(env.table[9][0].display_name, "third");
  EXPECT_EQ(env.persists, 1);
  EXPECT_TRUE(jobs.in_flight.empty());
}

TEST_F(IndicatorResults, StaleResultChangesNothing) {
  env.table[9] = {};
  send(Config{"rsi-1", "RSI", false}, 4, true, true);
  const IntakeOutcome out = frame();
  EXPECT_TRUE(env.table[9].empty());
  EXPECT_TRUE(env.started.empty());
  EXPECT_TRUE(out.notices.empty());
}

TEST_F(IndicatorResults, AddedInstanceIsAnnouncedAndTheWaitingPanelReleased) {
  env.table[9] = {};
  panel.awaiting = "rsi-1";
  const auto t = jobs.register_run(pending(key, 1), nullptr);
  send(Config{"rsi-1", "RSI", false}, t->job_id, true, true);
  const IntakeOutcome out = frame();
  ASSERT_EQ(env.table[9].size(), 1u);
  EXPECT_EQ(out.notices, (std::vector<IntakeNotice>{{NoticeKind::Success, "已添加指标 · RSI · 附图"}}));
  EXPECT_EQ(panel.status, "已完成计算并应用到当前图表。");
  EXPECT_TRUE(panel.changed);
}

TEST_F(IndicatorResults, ErrorsAlwaysShowANotice) {
  const auto t = jobs.register_run(pending(key, 1), nullptr);
  send(std::string("bad input"), t->job_id);
  const IntakeOutcome out = frame();
  EXPECT_EQ(out.notices, (std::vector<IntakeNotice>{{NoticeKind::Error, "指标 rsi-1 计算失败：bad input"}}));
  EXPECT_TRUE(panel.status.empty());  // notify was off
}

struct Instance {
  std::string instance_id;
  std::string script_name;
  std::string inline_source;
  std::string last_run_source;
  bool disabled = false;
  ScriptDataContext context;
};

struct RerunEnv {
  std::map<std::uint64_t, std::vector<Instance>> table;
  std::map<std::string, std::string> files;
  ScriptDataContext current = ctx(1, 2, 7, 1);
  CalcOn mode = CalcOn::History;
  std::vector<Ticket> started;
  std::vector<PanePath> pane_paths() {
    std::vector<PanePath> out;
    for (const auto& [id, list] : table) out.push_back({static_cast<std::uint8_t>(id)});
    return out;
  }
  std::optional<std::uint64_t> chart_id_at(const PanePath& p) { return p.at(0); }
  std::vector<Instance>* instances_of_chart(std::uint64_t id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
  }
  std::optional<ScriptDataContext> chart_context(const PanePath&) { return current; }
  std::optional<std::string> read_local_script(const std::string& name) {
    auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
  CalcOn calc_on(const std::string&) { return mode; }
  std::string run_request(const Instance&, const std::string& source) { return source; }
  std::uint64_t request_hash(const std::string& r) { return std::hash<std::string>{}(r); }
  std::shared_ptr<const int> market_context(const PanePath&) { return std::make_shared<int>(1); }
  void start_script_run(Ticket t) { started.push_back(std::move(t)); }
};

TEST(RerunIndicatorScripts, RunsMarksAndFallsBackToTheInlineSource) {
  Jobs jobs;
  RerunEnv env;
  env.mode = CalcOn::BarClose;
  env.table[3] = {{"a", "missing_file", "inline", "old", false, ctx(1, 1, 5, 1)},
                  {"b", "", "same", "same", false, ctx(1, 1, 5, 1)},
                  {"c", "", "src", "src", true, ctx(1, 1, 5, 1)}};
  rerun_indicator_scripts<Instance>(jobs, env);
  ASSERT_EQ(env.started.size(), 2u);
  EXPECT_EQ(env.started[0].run.request, "inline");  // the deleted file's instance runs its inline source
  EXPECT_EQ(env.started[0].run.change_kind, 6);
  EXPECT_EQ(env.started[1].run.change_kind, 2);  // "b": a bar closed
  EXPECT_FALSE(jobs.in_flight.contains({"c", 3}));

  // With calc_on "manual" a new bar only moves the recorded context.
  Jobs manual_jobs;
  RerunEnv manual;
  manual.mode = CalcOn::Manual;
  manual.table[3] = {{"b", "", "same", "same", false, ctx(1, 1, 5, 1)},
                     {"c", "", "src", "src", true, ctx(1, 1, 5, 1)}};
  rerun_indicator_scripts<Instance>(manual_jobs, manual);
  EXPECT_TRUE(manual.started.empty());
  EXPECT_EQ(manual.table[3][0].context, manual.current);
  EXPECT_EQ(manual.table[3][1].context, ctx(1, 1, 5, 1));  // disabled: neither run nor marked
}

TEST(RerunIndicatorScripts, ClosedPanesLoseTheirStampsUnlessARunIsInFlight) {
  Jobs jobs;
  RerunEnv env;
  env.table[3] = {{"a", "", "x", "", false, {}}};
  env.table[4] = {{"b", "", "y", "", false, {}}};
  rerun_indicator_scripts<Instance>(jobs, env);
  ASSERT_EQ(jobs.stamps.size(), 2u);
  jobs.in_flight.erase({"b", 4});  // b's result was taken
  env.table.clear();
  rerun_indicator_scripts<Instance>(jobs, env);
  EXPECT_TRUE(jobs.stamps.contains({"a", 3}));
  EXPECT_FALSE(jobs.stamps.contains({"b", 4}));
}

}  // namespace
}  // namespace qv::app
