// A small built-in stroke font for a few large labels (the window chrome's
// wordmark, the alert text preview): each glyph is a handful of lines, arcs
// and dots painted as thick rounded strokes, so the text scales to any size
// without a font atlas. Characters without a glyph fall back to the GUI's
// regular font.
//
//   const TextMetrics m = text_advance_widths("10", 20);  // 21.8 × 21.6
//   fit_text_to_width(ImGui::GetWindowDrawList(), pos, "10", 20, color);
#pragma once

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv::app {

// One stroke in units of the font size: x from the glyph's left edge, y down
// from the text's top edge. Arc angles in degrees, counter-clockwise with y
// pointing up, 0° to the right.
struct GlyphStroke {
  enum class Kind : std::uint8_t { Line = 0, Arc = 1, Dot = 2 };
  Kind kind = Kind::Line;
  float v[5] = {};
};

struct StrokeGlyph {
  float advance = 0;
  std::span<const GlyphStroke> strokes;
};
// The glyph of `c`, or null.
const StrokeGlyph* stroke_glyph(char32_t c);

struct TextMetrics {
  std::vector<float> advances;  // one per character
  float width = 0;
  float height = 0;
};
TextMetrics text_advance_widths(std::string_view text, float size);

// The pieces an arc is drawn with: the sweep / 9° rounded up, clamped to 6..28.
int arc_pieces(float start_deg, float end_deg);

// Paints `text` with its top-left corner at `pos`; returns its measured size
// (also when nothing is painted: below size 4 or a transparent colour).
// `color` is premultiplied RGBA8.
ImVec2 fit_text_to_width(ImDrawList* dl, ImVec2 pos, std::string_view text, float size, std::uint32_t color);

// A near-black box sized to the text (+32 wide, at least 160; +24 high) with
// the text 16 points from its left and 12 from its top.
void stroke_label_box(std::string_view text, float size, std::uint32_t color);

}  // namespace qv::app
