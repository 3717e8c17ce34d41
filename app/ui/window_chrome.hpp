// The borderless main window's own chrome: the drag area that acts as a
// title bar, the caption buttons, the resize zones along the border, the
// compact centred window of the sign-in screen, the rounded-corner decision
// and the brand logo.
//
// The native window is reached only through ViewportCommands (what the
// chrome asks of it) and ViewportInfo (what it reports this frame), so the
// rules are testable against a recording fake.
//
//   sync_compact_window(temp_memory(), info, commands, monitors, signed_out);
//   window_resize_grips(info, root_rect, commands);
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/texture.hpp"
#include "renderer/ui/temp_memory.hpp"
#include "renderer/ui/widgets.hpp"

namespace qv::app {

enum class ResizeDirection : std::uint8_t { North, South, East, West, NorthEast, SouthEast, NorthWest, SouthWest };

class ViewportCommands {
 public:
  virtual ~ViewportCommands() = default;
  virtual void close() = 0;
  virtual void set_minimized(bool minimized) = 0;
  virtual void set_maximized(bool maximized) = 0;
  // A native window move that follows the pointer.
  virtual void start_drag() = 0;
  virtual void begin_resize(ResizeDirection direction) = 0;
  virtual void set_outer_position(ImVec2 position) = 0;
  virtual void set_inner_size(ImVec2 size) = 0;
  virtual void request_repaint() = 0;
};

struct ViewportRect {
  ImVec2 min{};
  ImVec2 max{};
  ImVec2 size() const { return ImVec2(max.x - min.x, max.y - min.y); }
  ImVec2 center() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};

// What the viewport reports this frame (points).
struct ViewportInfo {
  bool maximized = false;
  std::optional<ViewportRect> inner;
  std::optional<ViewportRect> outer;
  std::optional<ImVec2> monitor_size;
  std::optional<float> native_pixels_per_point;
  float context_pixels_per_point = 1;
};

// The work area of the monitor nearest a point in native pixels, in pixels.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
using MonitorWorkArea = std::function<std::optional<PixelRect>(int x, int y)>;

struct WindowRestoreGeometry {
  std::optional<ImVec2> outer_position;
  ImVec2 inner_size{1, 1};
  bool maximized = false;
};

struct WorkArea {
  ImVec2 origin{};
  ImVec2 size{};
};
// The work area the compact window is centred in.
WorkArea compact_work_area(const ViewportInfo& info, const MonitorWorkArea& monitors);
// The compact window in a work area: work size − 24, clamped per axis to
// 640 × 480 … 1024 × 640, centred.
struct CompactPlacement {
  ImVec2 position{};
  ImVec2 size{};
};
CompactPlacement compact_window_placement(const WorkArea& area);

// Ids of the chrome's entries in temporary memory.
renderer::TempId compact_window_active_id();
renderer::TempId window_restore_geometry_id();

// Edge-triggered: on entering the geometry is saved and the window centred,
// on leaving it comes back; nothing is sent while the request stays the same.
void sync_compact_window(renderer::TempMemory& memory, const ViewportInfo& info, ViewportCommands& commands,
                         const MonitorWorkArea& monitors, bool wanted);

// The resize zone under the pointer of a window `rect`, or none.
std::optional<ResizeDirection> resize_grip_direction(ImVec2 rect_min, ImVec2 rect_max, ImVec2 pointer);
ImGuiMouseCursor resize_cursor(ResizeDirection direction);
// Sets the resize cursor and, on a primary press, begins the native resize.
void window_resize_grips(const ViewportInfo& info, ImVec2 rect_min, ImVec2 rect_max, ViewportCommands& commands);

// Makes the last item the window's title bar: a drag moves the window, a
// double click toggles maximised.
void window_drag_area(const ViewportInfo& info, ViewportCommands& commands);

renderer::Response caption_button(std::string_view glyph, std::string_view tooltip, std::uint32_t text_color,
                                  std::uint32_t hover_fill, bool is_close);
// Close, maximise/restore and minimise, in that order (the caller lays them
// out right to left, so close is rightmost).
void caption_buttons(const ViewportInfo& info, ViewportCommands& commands);

// --- rounded corners -------------------------------------------------------

// The native calls the corner treatment needs; on Linux the window manager
// rounds corners itself and the program installs no shape.
class WindowShape {
 public:
  virtual ~WindowShape() = default;
  virtual std::optional<std::pair<int, int>> client_size(std::uintptr_t window) = 0;
  virtual bool request_round_corners(std::uintptr_t window) = 0;
  virtual int dpi(std::uintptr_t window) = 0;
  // No region (ellipse 0) or a rounded rectangle of the given size and ellipse.
  virtual void set_region(std::uintptr_t window, int width, int height, int ellipse) = 0;
};

struct WindowRegionCache {
  enum class State : std::uint8_t { Never, Steady, Resizing };
  enum class Corners : std::uint8_t { Unknown, Succeeded, Failed };
  std::uintptr_t window = 0;
  int width = 0, height = 0;
  State state = State::Never;
  bool maximized = false;
  std::uintptr_t corners_window = 0;
  Corners corners = Corners::Unknown;
};
// round(dpi * 12 / 96 * 2) with dpi at least 96; at least 2.
int region_ellipse(int dpi);
void apply_window_region(WindowRegionCache& cache, WindowShape& shape, std::uintptr_t window, bool resizing,
                         bool maximized);

// --- brand logo ------------------------------------------------------------

struct BrandLogoCache {
  std::unique_ptr<TextureHandle> texture;
  std::string loaded_path;
  std::optional<std::string> error;
};

enum class BrandLogoMode : std::uint8_t { Mark, Text, Image };
struct BrandLogoSettings {
  BrandLogoMode mode = BrandLogoMode::Mark;
  std::string image_path;
  float wordmark_color[4] = {1, 1, 1, 1};
  float opacity = 1;
  std::string text;  // trimmed; the default brand text when empty
};

// The wordmark's font size at logo height h: h × 0.72 within 14..28.
float wordmark_font_size(float height);
// The wordmark colour (premultiplied) at an opacity.
std::uint32_t wordmark_color(const float rgba[4], float opacity);
// The scale of an image of natural height th shown at height h: h / th, at most 2.4.
float brand_image_scale(float height, float image_height);

// Draws the logo at the cursor. `paint_mark` paints the built-in icon into a
// square; `upload` makes textures of decoded images.
void brand_logo(BrandLogoCache& cache, const BrandLogoSettings& settings, float height,
                const std::function<void(ImDrawList*, ImVec2, ImVec2)>& paint_mark, const TextureUpload& upload);

}  // namespace qv::app
