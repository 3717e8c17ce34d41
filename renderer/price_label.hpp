// The price label of the kline and footprint charts: the price in a filled,
// rounded box just right of a point, vertically centred on it.
#pragma once

#include <cstdint>
#include <string>

struct ImDrawList;

namespace qv::renderer {

// The label's text: at the instrument's tick when one is known (a positive
// finite tick_size with has_tick set), else with decimals chosen by the
// price's magnitude (0 from 1000, 1 from 100, 2 from 1, 4 from 0.01, else 6).
std::string price_label_text(double price, bool has_tick, float tick_size);

// Near-black on light backgrounds (luminance above 160), white otherwise.
// Colours are premultiplied RGBA8 in IM_COL32 byte order.
std::uint32_t price_label_text_color(std::uint32_t background);

// Draws the label at (x, y) with an 11-point font of the current ImGui font.
void draw_price_label(ImDrawList& painter, float x, float y, double price, bool has_tick, float tick_size,
                      std::uint32_t background);

}  // namespace qv::renderer
