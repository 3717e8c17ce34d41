// JSON key lists of records that several subsystems read: the price alerts
// and the persisted book of a paper account. Keys are in declaration order,
// which is also the order of the array form and of writing; a record type
// declares its fields with these keys. Matching is exact and case-sensitive
// (length, then bytes); a key not in a list is skipped with its value.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace qv::market {

// The field index of `key` in `keys`, or none.
constexpr std::optional<std::size_t> key_index(std::span<const std::string_view> keys, std::string_view key) noexcept {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].size() == key.size() && keys[i] == key) return i;
  }
  return std::nullopt;
}

// --- price alerts ---

inline constexpr std::array<std::string_view, 16> kPriceAlertLineKeys{
    "id",         "symbol",    "price",   "locked",   "enabled",          "status",        "color",
    "stroke_width", "line_style", "condition", "trigger", "delivery", "bar_timeframe_ms", "created_at_ms",
    "triggered_at_ms", "triggered_price"};

// The delivery settings stand directly in the defaults, not nested.
inline constexpr std::array<std::string_view, 11> kPriceAlertDefaultsKeys{
    "condition",       "trigger",       "play_sound",        "sound_id",   "duration_sec", "channel_desktop",
    "channel_wecom",   "wecom_webhook_url", "line_style", "line_width",   "line_color"};

inline constexpr std::array<std::string_view, 9> kTriggeredAlertRecordKeys{
    "id", "alert_id", "rule_id", "symbol", "condition", "triggered_price", "target_price", "time", "triggered_at_ms"};

// --- the persisted book of a paper account ---

inline constexpr std::array<std::string_view, 15> kBookPersistKeys{
    "commission_separate_from_price", "round_trip_stats", "tickets", "positions", "realized",
    "wins",        "losses",  "breakevens", "sum_win",     "sum_loss",
    "closed",      "activity", "balance_log", "open_trades", "next_trade_id"};

inline constexpr std::array<std::string_view, 16> kClosedPersistKeys{
    "trade_id", "ticker", "side",         "qty",          "entry", "exit", "pnl",  "gross_pnl",
    "costs",    "opened_at_ms", "closed_at_ms", "mae", "mfe",  "tags", "note", "kind"};

inline constexpr std::array<std::string_view, 17> kTicketPersistKeys{
    "ticker",       "id",          "side",          "price",  "qty",       "stop",
    "filled",       "armed_stop",  "armed_target",  "stop_locked", "target_locked", "target",
    "confirm_pending", "reduce_only", "hedge",     "leverage", "tick"};

inline constexpr std::array<std::string_view, 13> kOpenTradePersistKeys{
    "ticker", "hedge_side", "id", "opened_at_ms", "side", "qty", "reference_avg",
    "high",   "low",        "costs", "last_funding_time_ms", "leverage", "settled_pnl"};

}  // namespace qv::market
