// Drop-down option lists of the study settings dialogs, and the price-change
// grid of the chart panels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "market/price.hpp"

struct ImFont;

namespace qv::renderer {

struct OptionItem {
  std::uint8_t value = 0;
  std::string_view text;
  std::string_view hover;  // empty: no hover text
};

struct OptionList {
  std::string_view label;
  std::span<const OptionItem> items;
};

// The lists of the volume-profile and TPO settings.
const OptionList& volume_profile_data_mode_options();
const OptionList& volume_profile_bar_mode_options();
const OptionList& volume_profile_unit_options();
const OptionList& tpo_letter_layout_options();
const OptionList& tpo_block_shape_options();

// Draws one selectable entry per option; choosing one that is not selected
// stores its value and returns true.
bool option_list(std::uint8_t& current, const OptionList& list);

// The change as shown: "+" and the value when positive, "-" and the magnitude
// when negative, "0" when zero, at the instrument's precision.
std::string price_change_text(market::Price change, market::Power10 min_tick);

// Four rows of label and value: open, current, change and change in percent
// (two decimals); values in `mono` (the current font when null).
void price_change_grid(market::Price open, market::Price current, market::Price change, double change_percent,
                       market::Power10 min_tick, ImFont* mono = nullptr);

}  // namespace qv::renderer
