// The root record of "saved-state.json".
//
// The members the application frame reads and writes are typed; every other
// key of the file (those of parts of the program that keep their own records
// in it, and keys this build does not know) is kept with its value as read and
// written back unchanged, so a save never loses what another build wrote.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state/network.hpp"
#include "app/state/open_tab.hpp"
#include "domain/theme.hpp"

namespace qv::app {

inline constexpr std::string_view kSavedStateFile = "saved-state.json";

struct State {
  domain::SerTheme selected_theme{"violet", std::nullopt, false};
  float scale_factor = 1.0f;
  bool ui_scale_auto = true;
  Network network;
  std::vector<std::string> favorite_drawing_tools{"trend_line", "horizontal_line", "fibonacci", "ray"};
  std::array<float, 2> favorite_drawing_bar_offset{0.0f, 0.0f};
  bool favorite_drawing_bar_docked = false;
  nlohmann::json last_drawing_settings;  // free form; null when none
  std::vector<OpenWorkspaceTab> open_tabs;  // in tab order
  std::uint64_t active_tab = 0;
  bool show_perf_stats = true;
  bool status_bar_collapsed = false;

  // Every other key with its value, in the order read.
  std::vector<std::pair<std::string, nlohmann::json>> other_keys;

  // The value kept under `key` among the other keys, or nullptr.
  const nlohmann::json* other(std::string_view key) const;
};

// The 41 keys of the root record in their written order.
extern const std::array<std::string_view, 41> kStateKeyOrder;

// Reads the file's text. The typed members follow the record rules
// (duplicate and type errors fail the read); the other keys keep their values.
std::expected<State, std::string> read_state_text(std::string_view text);

// The file's text (two-space indent): keys in their written order, then keys
// this build does not know in the order read. A non-finite scale is written
// as 1.0; "last_drawing_settings" is left out when null, [] or {}.
std::string write_state_text(const State& state);

// Reads "saved-state.json" of the data directory `data_dir`. Nothing when
// there is no file or it cannot be read or parsed (an unparsable file is
// moved aside by the saved-state loader first).
std::optional<State> load_saved_state_file(const std::filesystem::path& data_dir);

// Replaces "saved-state.json" in `data_dir` atomically; the error text on
// failure.
std::expected<void, std::string> write_saved_state_file(const std::filesystem::path& data_dir, const State& state);

}  // namespace qv::app
