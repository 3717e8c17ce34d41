// Fixed rows of the trade panel and the live order confirmation.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

struct ImFont;

namespace qv::renderer {

// "{glyph}  开仓数量" and "{glyph}  当前标的没有可平仓位".
std::string order_quantity_label(std::string_view glyph);
std::string no_position_text(std::string_view glyph);

inline constexpr float kOrderQuantityIndent = 51.0f;
inline constexpr float kMonoFieldInset = 22.0f;
inline constexpr float kConfirmationLabelSize = 11.0f;
inline constexpr std::size_t kConfirmationRows = 13;

// A space of 51 points, then the label; the caller's quantity field follows.
void order_quantity_row(std::string_view glyph);
void no_position_notice(std::string_view glyph);

// The form's width less 22 points, never below 0.
float mono_field_width(float form_width);
// A single-line text field in `mono` (the current font when null).
bool mono_text_field(const char* id, char* buffer, std::size_t size, float form_width, ImFont* mono = nullptr);

// The label and value pairs of the order confirmation in a two-column grid,
// the labels at text size 11.
void confirmation_grid(std::span<const std::pair<std::string_view, std::string>> pairs);

}  // namespace qv::renderer
