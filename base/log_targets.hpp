// Every target the program logs under, by name. A record's target is matched
// by prefix against the SPDLOG_LEVEL directives ("market::adapter" covers
// "market::adapter::ws"), so these texts are part of what users type: change
// none of them.
//
//   QV_LOG_WARN(qv::log_target::kMarketAdapterWs, "closed: {}", why);
#pragma once

#include <string_view>

namespace qv::log_target {

// The logging facade's own warnings (malformed filters, unknown styles).
inline constexpr std::string_view kLog = "log";
// Panics caught by a thread or task guard.
inline constexpr std::string_view kPanic = "panic";
// The error log's own reports (never copied into the error log again).
inline constexpr std::string_view kErrorLog = "error_log";

inline constexpr std::string_view kBaseRuntime = "base::runtime";
// The record layer: values replaced while reading or writing (tolerant
// fields, floats) and stored values kept as they were because they could not
// be read.
inline constexpr std::string_view kBaseJson = "base::json";
inline constexpr std::string_view kPlatformFonts = "platform::fonts";
inline constexpr std::string_view kPlatformWindow = "platform::window";

// Diagnostic pipelines; their records also go to the opt-in log files.
inline constexpr std::string_view kFootprint = "footprint";
inline constexpr std::string_view kFootprintPipeline = "footprint_pipeline";
inline constexpr std::string_view kKlineHistory = "kline_history";
inline constexpr std::string_view kPerformance = "performance";

// Order-book transport; its info records are copied into the error log.
inline constexpr std::string_view kBookTransport = "book_transport";
inline constexpr std::string_view kBookAudit = "book_audit";
inline constexpr std::string_view kDepthStartup = "depth_startup";

inline constexpr std::string_view kMarketAdapter = "market::adapter";
inline constexpr std::string_view kMarketAdapterClient = "market::adapter::client";
inline constexpr std::string_view kMarketAdapterHttp = "market::adapter::http";
inline constexpr std::string_view kMarketAdapterProxy = "market::adapter::proxy";
inline constexpr std::string_view kMarketAdapterWs = "market::adapter::ws";
inline constexpr std::string_view kMarketAdapterBinanceStream = "market::adapter::hub::binance::stream";
inline constexpr std::string_view kMarketAdapterBinanceFetch = "market::adapter::hub::binance::fetch";
inline constexpr std::string_view kMarketObc = "market::obc";

inline constexpr std::string_view kDomain = "domain";
inline constexpr std::string_view kDomainConfigAuth = "domain::config::auth";

inline constexpr std::string_view kStorageStore = "storage::store";
inline constexpr std::string_view kStorageTickStore = "storage::tick_store";
inline constexpr std::string_view kStorageMetricStore = "storage::metric_store";
inline constexpr std::string_view kStorageObStore = "storage::ob_store";
inline constexpr std::string_view kStorageLiquidationStore = "storage::liquidation_store";

inline constexpr std::string_view kApp = "app";
inline constexpr std::string_view kAppState = "app::state";
inline constexpr std::string_view kAppWorkspace = "app::workspace";
inline constexpr std::string_view kAppDataApp = "app::data_app";
inline constexpr std::string_view kAppExchangeApp = "app::exchange_app";
inline constexpr std::string_view kAppPaperStrategyRunner = "app::paper_strategy_runner";
inline constexpr std::string_view kAppFootprintResources = "app::footprint_resources";
inline constexpr std::string_view kAppStorageRuntime = "app::storage_runtime";
inline constexpr std::string_view kAppKlineHistory = "app::kline_history";

// The test peers and helpers of testing/.
inline constexpr std::string_view kTesting = "testing";

}  // namespace qv::log_target
