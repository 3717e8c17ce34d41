// Instanced quads on the GPU, drawn from inside an ImDrawList.
//
// Layers with many rectangles (heatmap cells, candles, footprint cells) upload
// them once as instances and draw them with one instanced call of a GLSL 330
// program. draw() adds an ImDrawList callback at the current position of the
// list, so the quads sit between whatever ImGui drew before and after them
// and obey the list's clip rectangle; the list then resets its render state.
//
// Colours are premultiplied RGBA8 in IM_COL32 byte order and blend as
// premultiplied alpha. draw_quads_2d() draws the same quads through the
// ImDrawList itself, for machines without the GL path.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <span>

#include "platform/display_error.hpp"
#include "platform/frame_arena.hpp"

namespace qv::platform {

class Window;

struct Quad {
  // Rectangle in ImGui display coordinates, x0 <= x1 and y0 <= y1.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Premultiplied RGBA8 in IM_COL32 byte order.
  std::uint32_t color = 0;
};
static_assert(sizeof(Quad) == 20, "Quad is uploaded as is");

// The straight-alpha form of a premultiplied colour, as ImDrawList expects.
// Fully transparent colours give 0.
std::uint32_t straight_alpha(std::uint32_t premultiplied);

class GpuQuads {
 public:
  // Most quads one upload takes.
  static constexpr std::size_t kMaxQuads = std::size_t{1} << 24;

  // Compiles the program and makes the buffers in `window`'s GL context.
  static std::expected<GpuQuads, DisplayError> create(const Window& window);

  GpuQuads(GpuQuads&&) noexcept;
  GpuQuads& operator=(GpuQuads&&) noexcept;
  ~GpuQuads();

  // Replaces the quads on the GPU (more than kMaxQuads, or an upload after
  // the window closed, is a panic). What is drawn at render time is what was
  // uploaded last.
  void upload(std::span<const Quad> quads);
  std::size_t size() const;

  // Adds the callback that draws quads [first, first + count) of the upload
  // when the list is rendered, followed by ImDrawCallback_ResetRenderState.
  // The callback record lives in `arena` (the window's frame arena).
  void draw(ImDrawList& list, FrameArena& arena, std::size_t first = 0,
            std::size_t count = std::numeric_limits<std::size_t>::max()) const;

  struct Gpu;

 private:
  explicit GpuQuads(std::shared_ptr<Gpu> gpu);
  std::shared_ptr<Gpu> gpu_;
};

// Draws the quads through ImDrawList (straight alpha, skipping transparent and
// clipped-out quads). Large sets are split so that no reservation exceeds the
// 16-bit index limit; the renderer must set RendererHasVtxOffset for more
// than 16,384 quads in one list.
void draw_quads_2d(ImDrawList& list, std::span<const Quad> quads);

}  // namespace qv::platform
