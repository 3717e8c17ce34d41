// Background runs of the script instances placed on chart panes: the run
// register (at most one run per instance in flight, the newest request
// waiting behind it), the per-frame decision which instances must run again,
// and the intake of finished runs.
//
// The instance record, the run request and the market context belong to the
// script subsystems; they are template parameters here. An instance offers
// `instance_id`, `script_name`, `inline_source`, `last_run_source`,
// `disabled` and `context` (a ScriptDataContext).
#pragma once

#include "app/intake/intake_outcome.hpp"
#include "base/channel.hpp"
#include "base/text.hpp"
#include "domain/ticker_timeframe.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace qv::app {

struct ScriptRunKey {
  std::string instance_id;
  std::uint64_t chart_id = 0;
  friend bool operator==(const ScriptRunKey&, const ScriptRunKey&) = default;
};

struct ScriptRunKeyHash {
  std::size_t operator()(const ScriptRunKey& k) const noexcept {
    return domain::hash_mix(std::hash<std::string>{}(k.instance_id), k.chart_id);
  }
};

struct ScriptRunStamp {
  std::uint64_t data_version = 0;
  std::uint64_t settings_hash = 0;
  friend bool operator==(const ScriptRunStamp&, const ScriptRunStamp&) = default;
};

struct ScriptDataContext {
  std::uint8_t live = 0;  // bit 0: the series includes a forming bar
  std::uint64_t bar_mark = 0;
  std::uint64_t data_version = 0;  // 0: never ran
  std::uint64_t series_mark = 0;
  bool is_live() const { return (live & 1) != 0; }
  friend bool operator==(const ScriptDataContext&, const ScriptDataContext&) = default;
};

// Why an instance runs again: 0 first run or new series, 2 a new closed bar,
// 3 an update of the forming bar, 6 a changed source.
std::uint8_t script_change_kind(const ScriptDataContext& recorded, const ScriptDataContext& current,
                                bool source_changed);

enum class CalcOn : std::uint8_t { History, BarClose, BarUpdate, Tick, Manual };

// Whether a change of `kind` recomputes a script declared with `calc_on`
// (false: only the recorded context moves on).
bool script_change_runs(std::uint8_t kind, CalcOn calc_on);

template <class Request>
struct PendingScriptRun {
  ScriptRunKey key;
  Request request;
  ScriptRunStamp stamp;
  std::uint8_t live = 0;
  std::uint64_t bar_mark = 0;
  std::uint64_t data_version = 0;
  std::uint8_t change_kind = 0;
};

template <class Request, class Market>
struct ScriptRunTicket {
  PendingScriptRun<Request> run;
  std::uint64_t job_id = 0;
  std::shared_ptr<const Market> market;
};

template <class Request, class Market>
class IndicatorRunJobs {
 public:
  using Ticket = ScriptRunTicket<Request, Market>;

  // The stamp a run was last registered for, with that run's job id.
  struct Stamped {
    ScriptRunStamp stamp;
    std::uint64_t job_id = 0;
  };

  std::unordered_map<ScriptRunKey, Stamped, ScriptRunKeyHash> stamps;
  std::unordered_map<ScriptRunKey, std::uint64_t, ScriptRunKeyHash> in_flight;
  std::unordered_map<ScriptRunKey, Ticket, ScriptRunKeyHash> queued;
  std::uint64_t next_job_id = 1;  // saturating

  bool needs_run(const ScriptRunKey& key, const ScriptRunStamp& stamp) const {
    auto it = stamps.find(key);
    return it == stamps.end() || it->second.stamp != stamp;
  }

  // A ticket to start now, or nothing (no change, or queued behind the
  // key's running job, replacing an older queued ticket).
  std::optional<Ticket> register_run(PendingScriptRun<Request> run, std::shared_ptr<const Market> market) {
    if (!needs_run(run.key, run.stamp)) return std::nullopt;
    const std::uint64_t id = next_job_id;
    if (next_job_id != std::numeric_limits<std::uint64_t>::max()) ++next_job_id;
    stamps.insert_or_assign(run.key, Stamped{run.stamp, id});
    ScriptRunKey key = run.key;
    Ticket ticket{std::move(run), id, std::move(market)};
    if (!in_flight.contains(key)) {
      in_flight.emplace(std::move(key), id);
      return ticket;
    }
    queued.insert_or_assign(std::move(key), std::move(ticket));
    return std::nullopt;
  }

  struct Finished {
    std::optional<Ticket> start;
    bool apply = false;
  };

  // Takes a finished run back: a stale one changes nothing; otherwise the
  // queued ticket (if any) starts, and the result is applied only when it
  // answers the newest request and nothing was queued behind it.
  Finished finish_run(const ScriptRunKey& key, std::uint64_t job_id) {
    auto it = in_flight.find(key);
    if (it == in_flight.end() || it->second != job_id) return {};
    in_flight.erase(it);
    auto stamp = stamps.find(key);
    const bool newest = stamp != stamps.end() && stamp->second.job_id == job_id;
    Finished out;
    if (auto q = queued.find(key); q != queued.end()) {
      in_flight.insert_or_assign(key, q->second.job_id);
      out.start = std::move(q->second);
      queued.erase(q);
      return out;
    }
    out.apply = newest;
    return out;
  }

  // Drops stamps and queued tickets of keys neither live nor in flight.
  void forget_except(const std::unordered_set<ScriptRunKey, ScriptRunKeyHash>& live_keys) {
    const auto gone = [&](const auto& entry) {
      return !live_keys.contains(entry.first) && !in_flight.contains(entry.first);
    };
    std::erase_if(stamps, gone);
    std::erase_if(queued, gone);
  }
};

// The script panel's wait for the apply of one instance.
struct ScriptPanelApply {
  std::optional<std::string> awaiting;  // instance id
  bool changed = false;
  std::string status;

  void finish_apply(const std::string& instance_id, const std::optional<std::string>& error) {
    if (awaiting != instance_id) return;
    awaiting.reset();
    changed = true;
    status = error ? fmt::format("应用失败: {}", *error) : std::string("已完成计算并应用到当前图表。");
  }
};

template <class Config>
struct ScriptRunResult {
  std::variant<Config, std::string> outcome;  // the computed configuration or an error text
  ScriptRunKey key;
  std::uint64_t job_id = 0;
  bool notify = false;
  bool add_if_missing = false;
};

// Takes every finished run. `Config` (the pane's instance record) has an
// `instance_id`. `env` offers:
//   std::vector<Config>* instances_of_chart(chart_id)  the pane's list when the
//                                                      chart pane and its entry exist
//   upsert_script_instance(std::vector<Config>&, Config)
//   display_name(const Config&) -> std::string, on_main_chart(const Config&) -> bool
//   set_persist_now(), start_script_run(Ticket)
template <class Config, class Request, class Market, class Env>
IntakeOutcome drain_indicator_results(IndicatorRunJobs<Request, Market>& jobs,
                                      Receiver<ScriptRunResult<Config>>& results, ScriptPanelApply& panel, Env& env) {
  IntakeOutcome out;
  std::vector<typename IndicatorRunJobs<Request, Market>::Ticket> tickets;
  while (auto received = results.try_recv()) {
    ScriptRunResult<Config>& r = *received;
    auto finished = jobs.finish_run(r.key, r.job_id);
    if (finished.start) tickets.push_back(std::move(*finished.start));
    if (!finished.apply) continue;
    if (auto* error = std::get_if<std::string>(&r.outcome)) {
      if (r.notify) panel.finish_apply(r.key.instance_id, *error);
      out.notice(NoticeKind::Error, fmt::format("指标 {} 计算失败：{}", r.key.instance_id, *error));
      continue;
    }
    Config& c = std::get<Config>(r.outcome);
    const std::string name = env.display_name(c);
    const std::string label = trim_white_space(name).empty() ? r.key.instance_id : name;
    const char* place = env.on_main_chart(c) ? "主图" : "附图";
    std::vector<Config>* list = env.instances_of_chart(r.key.chart_id);
    if (list == nullptr) continue;
    const bool present = std::any_of(list->begin(), list->end(),
                                     [&](const Config& existing) { return existing.instance_id == r.key.instance_id; });
    if (!present && !r.add_if_missing) continue;
    env.upsert_script_instance(*list, std::move(c));
    env.set_persist_now();
    if (r.notify) {
      panel.finish_apply(r.key.instance_id, std::nullopt);
      if (!present) out.notice(NoticeKind::Success, fmt::format("已添加指标 · {} · {}", label, place));
    }
  }
  for (auto& ticket : tickets) env.start_script_run(std::move(ticket));
  return out;
}

using PanePath = std::vector<std::uint8_t>;

// The per-frame re-run decision over every pane's instances. `env` offers:
//   pane_paths() -> std::vector<PanePath>
//   chart_id_at(path) -> optional<u64>       a chart pane's non-zero chart id
//   instances_of_chart(chart_id) -> std::vector<Instance>*
//   chart_context(path) -> optional<ScriptDataContext>
//   read_local_script(name) -> optional<std::string>
//   calc_on(source) -> CalcOn                 of the compiled script
//   run_request(instance, source) -> Request  the run configuration with the
//                                             resolved source, its declared
//                                             inputs emptied (and, for the
//                                             anchor key levels script, no
//                                             "display" parameter)
//   request_hash(request) -> u64
//   market_context(path) -> shared_ptr<const Market> (null when unresolved)
//   start_script_run(Ticket)
template <class Instance, class Request, class Market, class Env>
void rerun_indicator_scripts(IndicatorRunJobs<Request, Market>& jobs, Env& env) {
  struct Mark {
    ScriptRunKey key;
    ScriptDataContext context;
  };
  std::unordered_set<ScriptRunKey, ScriptRunKeyHash> live_keys;
  std::vector<Mark> marks;
  std::vector<typename IndicatorRunJobs<Request, Market>::Ticket> tickets;
  for (const PanePath& path : env.pane_paths()) {
    const std::optional<std::uint64_t> chart_id = env.chart_id_at(path);
    if (!chart_id || *chart_id == 0) continue;
    const std::vector<Instance>* listed = env.instances_of_chart(*chart_id);
    if (listed == nullptr) continue;
    const std::vector<Instance>& instances = *listed;
    for (const Instance& inst : instances) live_keys.insert(ScriptRunKey{inst.instance_id, *chart_id});
    const std::optional<ScriptDataContext> ctx = env.chart_context(path);
    if (!ctx) continue;
    std::vector<PendingScriptRun<Request>> pending;
    for (const Instance& inst : instances) {
      if (inst.disabled) continue;
      std::optional<std::string> source;
      if (!trim_white_space(inst.script_name).empty()) source = env.read_local_script(inst.script_name);
      if (!source) source = inst.inline_source;
      const bool source_changed = *source != inst.last_run_source;
      if (!source_changed && inst.context.data_version == ctx->data_version) continue;
      const std::uint8_t kind = script_change_kind(inst.context, *ctx, source_changed);
      const ScriptRunKey key{inst.instance_id, *chart_id};
      if (!script_change_runs(kind, env.calc_on(*source))) {
        marks.push_back({key, *ctx});
        continue;
      }
      Request request = env.run_request(inst, *source);
      const ScriptRunStamp stamp{ctx->data_version, env.request_hash(request)};
      if (!jobs.needs_run(key, stamp)) continue;
      pending.push_back({key, std::move(request), stamp, ctx->live, ctx->bar_mark, ctx->data_version, kind});
    }
    if (pending.empty()) continue;
    std::shared_ptr<const Market> market = env.market_context(path);
    if (!market) continue;
    for (auto& run : pending) {
      if (auto ticket = jobs.register_run(std::move(run), market)) tickets.push_back(std::move(*ticket));
    }
  }
  jobs.forget_except(live_keys);
  for (const Mark& m : marks) {
    std::vector<Instance>* list = env.instances_of_chart(m.key.chart_id);
    if (list == nullptr) continue;
    for (Instance& inst : *list) {
      if (inst.instance_id == m.key.instance_id) {
        inst.context = m.context;
        break;
      }
    }
  }
  for (auto& ticket : tickets) env.start_script_run(std::move(ticket));
}

}  // namespace qv::app
