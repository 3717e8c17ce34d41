// The kline history log's lines about series: the job label of a history
// request and the lines of disk-first hydration. Each writes through the
// process's kline history log unless given another.
//
//   label             "{symbol}/{interval}" ("BTCUSDT/1m", "ETHUSDT/500ms")
//   DISK_META         "{label} bars={} shards={} earliest={} latest={} | ask_before={}"
//                     "{label} not on disk | ask_before={}"
//   HYDRATE_GAP_FILL  "{label} native={} after_1m={} (+{}) collapsed={}"
//   HYDRATE_TICK_REPAIR "{label} replaced {} 0.1-collapsed bars from 1m"
//   HYDRATE_EMPTY     "{label} query returned 0 bars"
// Times are "%Y-%m-%d %H:%M:%S UTC", a missing one "-".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "domain/ticker_timeframe.hpp"
#include "platform/pipeline_log.hpp"

namespace qv::app {

std::string kline_history_label(const market::Ticker& ticker, market::Timeframe timeframe);

// The frame's report of the pending kline history requests.
void kline_history_report_waits(const std::unordered_set<domain::TickerTimeframe>& pending,
                                platform::KlineHistoryWaits& waits = platform::kline_history_waits());

void kline_log_disk_meta(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t bars,
                         std::uint64_t shards, std::optional<std::uint64_t> earliest_ms,
                         std::optional<std::uint64_t> latest_ms, std::uint64_t ask_before_ms,
                         platform::PipelineLog& log = platform::kline_history_log_file());
void kline_log_disk_missing(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t ask_before_ms,
                            platform::PipelineLog& log = platform::kline_history_log_file());
void kline_log_hydrate_gap_fill(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t native,
                                std::uint64_t after_1m, std::uint64_t collapsed,
                                platform::PipelineLog& log = platform::kline_history_log_file());
void kline_log_hydrate_tick_repair(const market::Ticker& ticker, market::Timeframe timeframe, std::uint64_t replaced,
                                   platform::PipelineLog& log = platform::kline_history_log_file());
void kline_log_hydrate_empty(const market::Ticker& ticker, market::Timeframe timeframe,
                             platform::PipelineLog& log = platform::kline_history_log_file());

}  // namespace qv::app
