// The small widgets that settings windows, dialogs, trading panels and pane
// chrome share, so buttons, switches, captions and setting rows look and
// behave the same everywhere. All are immediate: their state lives in the
// caller's variables, except request_focus_once, which keeps one mark per
// id in the context's temporary memory.
//
//   if (toggle_switch(enabled).clicked) save();
//   switch (dialog_action_row("取消", "清空", true, true)) { case 2: clear(); }
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "renderer/ui/temp_memory.hpp"

namespace qv::renderer {

// What a widget reports about its item this frame.
struct Response {
  bool clicked = false;  // a primary click (or the keyboard's activation)
  bool hovered = false;
  ImVec2 min{};
  ImVec2 max{};
};
// The last item's response (clicked = released over it with the primary button).
Response last_item_response(bool clicked);

inline constexpr std::uint32_t kDarkLabel = 0xFF181818u;  // rgb(24, 24, 24)

Response toolbar_icon_button(std::string_view glyph, std::string_view tooltip, bool active);
Response accent_button(std::string_view label);
Response danger_button(std::string_view label);
void section_caption(std::string_view text);
// A click flips `on` before the track is painted; the response carries no
// change mark, callers compare the value.
Response toggle_switch(bool& on);
// Number rows: `changed` is set when the field changed the value (never cleared).
void px_setting_row(std::string_view label, float& value, bool& changed);
void stroke_px_row(std::string_view label, float& value, bool& changed);
void checkbox_setting_row(std::string_view label, bool& value);
void key_value_row(std::string_view label, std::string_view value);
// 0 nothing clicked, 1 the secondary button, 2 the primary one.
int dialog_action_row(std::string_view secondary, std::string_view primary, bool enabled, bool danger,
                      std::optional<TempId> focus_id = std::nullopt);
void icon_hint_row(std::string_view text);
// True when `id` was already marked; otherwise focuses the last item, marks
// the id and returns false.
bool request_focus_once(TempId id);

// The track fill of a switch that is on: the accent times 0.85 per channel.
std::uint32_t toggle_track_fill(std::uint32_t accent);

// The setting row's shape: the label at 11 points in the weak text colour,
// then `control_width` reserved at the right end of the row; the cursor is
// left there for the control.
void begin_setting_row(std::string_view label, float control_width);

// A button drawn by hand: `fill` and `border` (0 = none) with `radius`, the
// label at `text_size` in `text`, at least `min_size`.
Response plain_button(std::string_view id_label, std::string_view label, ImVec2 min_size, float radius,
                      std::uint32_t fill, std::uint32_t border, std::uint32_t text, float text_size,
                      std::uint32_t hover_fill = 0);

}  // namespace qv::renderer
