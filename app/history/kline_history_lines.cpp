#include "app/history/kline_history_lines.hpp"

#include <vector>

#include <fmt/format.h>

#include "app/jobs/no_time_builder.hpp"  // utc_time_text
#include "market/timeframe.hpp"          // interval_text

namespace qv::app {

namespace {

std::string time_or_dash(std::optional<std::uint64_t> ms) { return ms ? utc_time_text(*ms) : "-"; }

}  // namespace

std::string kline_history_label(const market::Ticker& ticker, market::Timeframe timeframe) {
  return fmt::format("{}/{}", ticker, market::interval_text(timeframe));
}

void kline_history_report_waits(const std::unordered_set<domain::TickerTimeframe>& pending,
                                platform::KlineHistoryWaits& waits) {
  std::vector<std::string> labels;
  labels.reserve(pending.size());
  for (const auto& key : pending) labels.push_back(kline_history_label(key.ticker, key.timeframe));
  waits.report_waits(labels);
}

void kline_log_disk_meta(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t bars,
                         std::uint64_t shards, std::optional<std::uint64_t> earliest_ms,
                         std::optional<std::uint64_t> latest_ms, std::uint64_t ask_before_ms,
                         platform::PipelineLog& log) {
  log.log("DISK_META", fmt::format("{} bars={} shards={} earliest={} latest={} | ask_before={}",
                                   kline_history_label(ticker, timeframe), bars, shards, time_or_dash(earliest_ms),
                                   time_or_dash(latest_ms), utc_time_text(ask_before_ms)));
}

void kline_log_disk_missing(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t ask_before_ms,
                            platform::PipelineLog& log) {
  log.log("DISK_META", fmt::format("{} not on disk | ask_before={}", kline_history_label(ticker, timeframe),
                                   utc_time_text(ask_before_ms)));
}

void kline_log_hydrate_gap_fill(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t native,
                                std::uint64_t after_1m, std::uint64_t collapsed, platform::PipelineLog& log) {
  log.log("HYDRATE_GAP_FILL",
          fmt::format("{} native={} after_1m={} (+{}) collapsed={}", kline_history_label(ticker, timeframe), native,
                      after_1m, after_1m > native ? after_1m - native : 0, collapsed));
}

void kline_log_hydrate_tick_repair(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t replaced,
                                   platform::PipelineLog& log) {
  log.log("HYDRATE_TICK_REPAIR", fmt::format("{} replaced {} 0.1-collapsed bars from 1m",
                                             kline_history_label(ticker, timeframe), replaced));
}

void kline_log_hydrate_empty(const market::Ticker& ticker, market::Timeframe timeframe, platform::PipelineLog& log) {
  log.log("HYDRATE_EMPTY", fmt::format("{} query returned 0 bars", kline_history_label(ticker, timeframe)));
}

}  // namespace qv::app
