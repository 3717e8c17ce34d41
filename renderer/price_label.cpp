#include "renderer/price_label.hpp"

#include "market/price.hpp"
#include "platform/gpu_quads.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qv::renderer {

namespace {
constexpr float kFontSize = 11.0f;
constexpr float kPadX = 5.0f;    // text inset from the box's left edge; the box is 2 * kPadX wider
constexpr float kPadY = 2.5f;    // text inset from the box's top; the box is 2 * kPadY taller
constexpr float kOffsetX = 2.0f;  // box's left edge right of the point
constexpr float kRounding = 3.0f;
}  // namespace

std::string price_label_text(double price, bool has_tick, float tick_size) {
  if (has_tick && std::isfinite(tick_size) && tick_size > 0) {
    double p = std::clamp(std::round(std::log10(static_cast<double>(tick_size))), -11.0, 2.0);
    market::Power10 power{static_cast<std::int8_t>(p)};
    return market::Price::from_f64(price).to_string(power);
  }
  double magnitude = std::fabs(price);
  int decimals = magnitude >= 1000 ? 0 : magnitude >= 100 ? 1 : magnitude >= 1 ? 2 : magnitude >= 0.01 ? 4 : 6;
  return fmt::format("{:.{}f}", price, decimals);
}

std::uint32_t price_label_text_color(std::uint32_t background) {
  double r = static_cast<double>(background & 0xff);
  double g = static_cast<double>((background >> 8) & 0xff);
  double b = static_cast<double>((background >> 16) & 0xff);
  double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return luminance > 160 ? IM_COL32(20, 20, 24, 255) : IM_COL32(255, 255, 255, 255);
}

void draw_price_label(ImDrawList& painter, float x, float y, double price, bool has_tick, float tick_size,
                      std::uint32_t background) {
  const std::string text = price_label_text(price, has_tick, tick_size);
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(kFontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const float width = size.x + 2 * kPadX;
  const float height = size.y + 2 * kPadY;
  const ImVec2 top_left(x + kOffsetX, y - height / 2);
  painter.AddRectFilled(top_left, ImVec2(top_left.x + width, top_left.y + height),
                        platform::straight_alpha(background), kRounding, ImDrawFlags_RoundCornersAll);
  painter.AddText(font, kFontSize, ImVec2(top_left.x + kPadX, top_left.y + kPadY), price_label_text_color(background),
                  text.data(), text.data() + text.size());
}

}  // namespace qv::renderer
