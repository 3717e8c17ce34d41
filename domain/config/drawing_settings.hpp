// The remembered drawing settings: the JSON value kept under
// "last_drawing_settings" of the saved state, its reader (applied onto the
// drawing toolbar's state at start-up and on a reload) and its writer.
//
// The readers never fail. Each starts from its record's defaults and takes a
// key only when its value has the expected form: booleans only from JSON
// booleans, f32 from any JSON number, u32 only from non-negative integers
// (clamped where the record has limits, else saturating at 4294967295),
// colours only from arrays of exactly four non-negative integers (each
// saturating at 255), enumerations only from their exact texts. Anything
// else leaves the field at its default. The same readers serve the settings
// each saved chart drawing carries (chart_drawing.hpp).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

#include "domain/drawing_tools.hpp"

namespace qv::domain {

// Applies a "last_drawing_settings" value. A value that is not an object
// changes nothing; a missing root key leaves that part of the state as it
// was; a present one replaces it whole, read from the defaults.
void apply_drawing_settings_json(domain::DrawingToolState& state, const nlohmann::json& value);

// The value for "last_drawing_settings": every key of every record, objects
// with sorted keys, "version" 2; non-finite floats are written as null.
nlohmann::json drawing_settings_to_json(const domain::DrawingToolState& state);

// The sub-record readers (also used for the settings a saved drawing carries).
domain::DrawingStyle drawing_style_from_json(const nlohmann::json& value);
domain::CircleToolSettings circle_settings_from_json(const nlohmann::json& value);
domain::PositionToolSettings position_settings_from_json(const nlohmann::json& value);
domain::RangeTpoToolSettings range_tpo_settings_from_json(const nlohmann::json& value);
domain::AnchoredVwapSettings avwap_settings_from_json(const nlohmann::json& value);
// Starts from `defaults` (the retracement or the extension tool's).
domain::FibToolSettings fib_settings_from_json(const nlohmann::json& value,
                                               const domain::FibToolSettings& defaults);
domain::FrvpToolSettings frvp_settings_from_json(const nlohmann::json& value);
std::optional<domain::VwapBand> vwap_band_from_json(const nlohmann::json& value);
std::optional<domain::FibLevel> fib_level_from_json(const nlohmann::json& value);

// The block size's text: "5m", "15m", "30m", "1h", "4h", "ALL" for the
// chart's own period, or the minute count followed by "m".
std::string tpo_period_text(const domain::TpoPeriod& period);
// The block size a text names; besides the texts above, the label "跟随图表"
// names the chart's period and "{n}m" (optionally "+{n}m") any count of
// minutes. Nothing for any other text.
std::optional<domain::TpoPeriod> tpo_period_from_text(std::string_view text);

}  // namespace qv::domain
