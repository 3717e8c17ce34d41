#include "app/ui/window_chrome.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/ui/stroke_font.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "platform/fonts.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {
namespace {

const ImVec2 kChromeCompactMin(640, 480);
const ImVec2 kChromeCompactMax(1024, 640);
constexpr float kGripEdge = 6;
constexpr float kGripCorner = 14;

float chrome_clamp_or_low(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
float chrome_nan_to_zero(float v) { return std::isnan(v) ? 0 : v; }

}  // namespace

WorkArea compact_work_area(const ViewportInfo& info, const MonitorWorkArea& monitors) {
  if (info.outer) {
    const float p = std::max(info.native_pixels_per_point.value_or(info.context_pixels_per_point), 0.01f);
    const ImVec2 c = info.outer->center();
    const int x = saturating_cast<int>(round_half_away(c.x * p));
    const int y = saturating_cast<int>(round_half_away(c.y * p));
    if (monitors) {
      if (std::optional<PixelRect> work = monitors(x, y)) {
        return {
            ImVec2(static_cast<float>(work->left) / p, static_cast<float>(work->top) / p),
            ImVec2(static_cast<float>(work->right - work->left) / p, static_cast<float>(work->bottom - work->top) / p)};
      }
    }
  }
  if (info.monitor_size && std::isfinite(info.monitor_size->x) && std::isfinite(info.monitor_size->y) &&
      info.monitor_size->x > 0 && info.monitor_size->y > 0) {
    const ImVec2 size = *info.monitor_size;
    ImVec2 origin(0, 0);
    if (info.outer) {
      const ImVec2 c = info.outer->center();
      origin = ImVec2(size.x * std::floor(c.x / size.x), size.y * std::floor(c.y / size.y));
    }
    return {origin, size};
  }
  return {ImVec2(0, 0), info.monitor_size.value_or(ImVec2(1440, 900))};
}

CompactPlacement compact_window_placement(const WorkArea& area) {
  const ImVec2 size(chrome_clamp_or_low(area.size.x - 24, kChromeCompactMin.x, kChromeCompactMax.x),
                    chrome_clamp_or_low(area.size.y - 24, kChromeCompactMin.y, kChromeCompactMax.y));
  const ImVec2 pos(area.origin.x + chrome_nan_to_zero(std::max(area.size.x - size.x, 0.0f) * 0.5f),
                   area.origin.y + chrome_nan_to_zero(std::max(area.size.y - size.y, 0.0f) * 0.5f));
  return {pos, size};
}

renderer::TempId compact_window_active_id() { return renderer::temp_id("window_chrome::compact_window_active"); }
renderer::TempId window_restore_geometry_id() { return renderer::temp_id("window_chrome::restore_geometry"); }

void sync_compact_window(renderer::TempMemory& memory, const ViewportInfo& info, ViewportCommands& commands,
                         const MonitorWorkArea& monitors, bool wanted) {
  const std::optional<bool> previous = memory.get<bool>(compact_window_active_id());
  if (!previous && !wanted) {
    memory.insert(compact_window_active_id(), false);
    return;
  }
  if (previous && *previous == wanted) return;
  if (wanted) {
    if (info.inner) {
      const ImVec2 s = info.inner->size();
      WindowRestoreGeometry g;
      g.inner_size = ImVec2(std::max(s.x, 1.0f), std::max(s.y, 1.0f));
      if (info.outer) g.outer_position = info.outer->min;
      g.maximized = info.maximized;
      memory.insert(window_restore_geometry_id(), g);
    }
    commands.set_maximized(false);
    const CompactPlacement place = compact_window_placement(compact_work_area(info, monitors));
    commands.set_outer_position(place.position);
    commands.set_inner_size(place.size);
  } else if (const std::optional<WindowRestoreGeometry> g =
                 memory.get<WindowRestoreGeometry>(window_restore_geometry_id())) {
    commands.set_maximized(false);
    if (g->maximized) {
      commands.set_maximized(true);
    } else {
      if (g->outer_position) commands.set_outer_position(*g->outer_position);
      commands.set_inner_size(
          ImVec2(std::max(g->inner_size.x, kChromeCompactMin.x), std::max(g->inner_size.y, kChromeCompactMin.y)));
    }
  }
  memory.insert(compact_window_active_id(), wanted);
  commands.request_repaint();
}

std::optional<ResizeDirection> resize_grip_direction(ImVec2 a, ImVec2 b, ImVec2 p) {
  const float L = a.x, T = a.y, R = b.x, B = b.y;
  if (p.x < L - 1 || p.x > R + 1 || p.y < T - 1 || p.y > B + 1) return std::nullopt;
  using D = ResizeDirection;
  if (p.x <= L + kGripEdge) {
    if (p.y <= T + kGripCorner) return D::NorthWest;
    if (p.y >= B - kGripCorner) return D::SouthWest;
    return D::West;
  }
  if (p.x <= L + kGripCorner && p.y <= T + kGripEdge) return D::NorthWest;
  if (p.x >= R - kGripEdge && p.y <= T + kGripCorner) return D::NorthEast;
  if (p.x >= R - kGripCorner && p.y <= T + kGripEdge) return D::NorthEast;
  if (p.y >= B - kGripEdge) {
    if (p.x <= L + kGripCorner) return D::SouthWest;
    if (p.x >= R - kGripCorner) return D::SouthEast;
    return D::South;
  }
  if (p.x >= R - kGripEdge) return p.y >= B - kGripCorner ? D::SouthEast : D::East;
  if (p.y <= T + kGripEdge) return D::North;
  return std::nullopt;
}

ImGuiMouseCursor resize_cursor(ResizeDirection d) {
  switch (d) {
    case ResizeDirection::NorthWest:
    case ResizeDirection::SouthEast:
      return ImGuiMouseCursor_ResizeNWSE;
    case ResizeDirection::NorthEast:
    case ResizeDirection::SouthWest:
      return ImGuiMouseCursor_ResizeNESW;
    case ResizeDirection::North:
    case ResizeDirection::South:
      return ImGuiMouseCursor_ResizeNS;
    case ResizeDirection::East:
    case ResizeDirection::West:
      return ImGuiMouseCursor_ResizeEW;
  }
  return ImGuiMouseCursor_Arrow;
}

void window_resize_grips(const ViewportInfo& info, ImVec2 rect_min, ImVec2 rect_max, ViewportCommands& commands) {
  if (info.maximized || !ImGui::IsMousePosValid()) return;
  const std::optional<ResizeDirection> d = resize_grip_direction(rect_min, rect_max, ImGui::GetIO().MousePos);
  if (!d) return;
  ImGui::SetMouseCursor(resize_cursor(*d));
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) commands.begin_resize(*d);
}

void window_drag_area(const ViewportInfo& info, ViewportCommands& commands) {
  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    commands.set_maximized(!info.maximized);
    return;
  }
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    // Once per drag: the drag start is when the threshold is first passed.
    const ImVec2 delta = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
    const ImVec2 prev(delta.x - ImGui::GetIO().MouseDelta.x, delta.y - ImGui::GetIO().MouseDelta.y);
    const float threshold = ImGui::GetIO().MouseDragThreshold;
    if (prev.x * prev.x + prev.y * prev.y < threshold * threshold) commands.start_drag();
  }
}

renderer::Response caption_button(std::string_view glyph, std::string_view tooltip, std::uint32_t text_color,
                                  std::uint32_t hover_fill, bool is_close) {
  const std::string id = fmt::format("##caption_{}", tooltip);
  const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(32, 26));
  renderer::Response r = renderer::last_item_response(clicked);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (r.hovered) {
    dl->AddRectFilled(r.min, r.max, renderer::color_u32(is_close ? renderer::rgba(232, 72, 85) : hover_fill), 5);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetTooltip("%.*s", static_cast<int>(tooltip.size()), tooltip.data());
  }
  const std::uint32_t color = is_close && r.hovered ? renderer::rgba(255, 255, 255) : text_color;
  renderer::paint_text_centered(dl, ImVec2((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f), glyph, 14, color);
  return r;
}

void caption_buttons(const ViewportInfo& info, ViewportCommands& commands) {
  const renderer::ThemeVisuals& v = renderer::current_visuals();
  const std::uint32_t text = v.weak_text;
  const std::uint32_t hover = v.hovered.weak_fill;
  if (caption_button(platform::icon_text(0xE4F6).view(), "关闭", text, hover, true).clicked) commands.close();
  ImGui::SameLine(0, 0);
  const bool max = info.maximized;
  if (caption_button(platform::icon_text(max ? 0xE1CE : 0xE1D0).view(), max ? "还原" : "最大化", text, hover, false)
          .clicked) {
    commands.set_maximized(!max);
  }
  ImGui::SameLine(0, 0);
  if (caption_button(platform::icon_text(0xE32A).view(), "最小化", text, hover, false).clicked) {
    commands.set_minimized(true);
  }
}

int region_ellipse(int dpi) {
  const double d = std::max(dpi, 96);
  return std::max(saturating_cast<int>(round_half_away(d * 12.0 / 96.0 * 2.0)), 2);
}

void apply_window_region(WindowRegionCache& cache, WindowShape& shape, std::uintptr_t window, bool resizing,
                         bool maximized) {
  const std::optional<std::pair<int, int>> client = shape.client_size(window);
  if (!client) return;
  using S = WindowRegionCache::State;
  const bool same = cache.window == window;
  if (resizing) {
    if (cache.state == S::Resizing && same && cache.width == 0 && cache.height == 0 && cache.maximized == maximized) {
      return;
    }
  } else if (maximized) {
    if (cache.state == S::Steady && same && cache.width == 0 && cache.height == 0 && cache.maximized) return;
  }
  const int w = std::max(client->first, 1), h = std::max(client->second, 1);
  if (!resizing && !maximized && cache.state == S::Steady && same && cache.width == w && cache.height == h &&
      !cache.maximized) {
    return;
  }
  if (cache.corners == WindowRegionCache::Corners::Unknown || cache.corners_window != window) {
    cache.corners_window = window;
    cache.corners = shape.request_round_corners(window) ? WindowRegionCache::Corners::Succeeded
                                                        : WindowRegionCache::Corners::Failed;
  }
  if (resizing || maximized) {
    shape.set_region(window, 0, 0, 0);
    cache = {window, 0, 0, resizing ? S::Resizing : S::Steady, maximized, cache.corners_window, cache.corners};
    return;
  }
  if (cache.corners == WindowRegionCache::Corners::Succeeded) {
    shape.set_region(window, 0, 0, 0);
  } else {
    shape.set_region(window, w + 1, h + 1, region_ellipse(shape.dpi(window)));
  }
  cache = {window, w, h, S::Steady, false, cache.corners_window, cache.corners};
}

float wordmark_font_size(float height) { return std::clamp(height * 0.72f, 14.0f, 28.0f); }

std::uint32_t wordmark_color(const float c[4], float opacity) {
  const float o = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0f, 1.0f);
  const auto a = static_cast<std::uint32_t>(std::clamp(std::round(o * 255.0f), 0.0f, 255.0f));
  auto u8 = [](float v) {
    return static_cast<std::uint32_t>(std::round(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f));
  };
  // The wordmark colour as premultiplied bytes first, then the opacity.
  const std::uint32_t ca = u8(c[3]);
  auto pre = [&](float v) { return static_cast<std::uint32_t>(std::round(static_cast<float>(u8(v)) * ca / 255.0f)); };
  const std::uint32_t r = pre(c[0]), g = pre(c[1]), b = pre(c[2]);
  if (a == 0) return 0;
  if (a == 255) return renderer::rgba(r, g, b, 255);
  auto mul = [a](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::round(static_cast<float>(v) * a / 255.0f));
  };
  return renderer::rgba(mul(r), mul(g), mul(b), a);
}

float brand_image_scale(float height, float image_height) {
  return std::min(height / std::max(image_height, 1.0f), 2.4f);
}

void brand_logo(BrandLogoCache& cache, const BrandLogoSettings& settings, float h,
                const std::function<void(ImDrawList*, ImVec2, ImVec2)>& paint_mark, const TextureUpload& upload) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto mark = [&](bool tooltip) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(h, h));
    if (paint_mark) paint_mark(dl, min, ImVec2(min.x + h, min.y + h));
    if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", settings.text.c_str());
  };
  switch (settings.mode) {
    case BrandLogoMode::Mark:
      cache.texture.reset();
      cache.loaded_path.clear();
      mark(true);
      return;
    case BrandLogoMode::Text: {
      cache.texture.reset();
      cache.loaded_path.clear();
      const float f = wordmark_font_size(h);
      const TextMetrics m = text_advance_widths(settings.text, f);
      const ImVec2 min = ImGui::GetCursorScreenPos();
      ImGui::Dummy(ImVec2(m.width, h));
      fit_text_to_width(dl, ImVec2(min.x, min.y + h * 0.5f - m.height * 0.5f), settings.text, f,
                        wordmark_color(settings.wordmark_color, settings.opacity));
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", settings.text.c_str());
      return;
    }
    case BrandLogoMode::Image:
      break;
  }
  const std::string path(trim_white_space(settings.image_path));
  if (path.empty()) {
    mark(false);
    return;
  }
  if (path != cache.loaded_path) {
    cache.loaded_path = path;
    cache.texture.reset();
    cache.error.reset();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, th = 0, channels = 0;
    stbi_uc* pixels = bytes.empty()
                          ? nullptr
                          : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &th, &channels, 4);
    if (pixels != nullptr && upload) cache.texture = upload(fmt::format("brand_logo::{}", path), w, th, pixels);
    if (pixels != nullptr) stbi_image_free(pixels);
    if (!cache.texture) cache.error = "无法加载图片";
  }
  if (cache.texture) {
    const ImVec2 natural = cache.texture->size();
    const float s = brand_image_scale(h, natural.y);
    ImGui::Image(cache.texture->id(), ImVec2(natural.x * s, natural.y * s));
    return;
  }
  if (cache.error) renderer::sized_label(*cache.error, 10, renderer::current_visuals().error_fg);
}

}  // namespace qv::app
