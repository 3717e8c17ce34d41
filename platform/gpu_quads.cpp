#include "platform/gpu_quads.hpp"

#include "base/panic.hpp"
#include "platform/window.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace qv::platform {

namespace {

// One instance per quad: the rectangle (x0, y0, x1, y1) and the colour. The
// four corners come from gl_VertexID, drawn as a triangle strip.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 a_rect;
layout(location = 1) in vec4 a_color;
uniform vec4 u_projection;  // xy: scale, zw: offset from display to clip space
out vec4 v_color;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vec2 p = mix(a_rect.xy, a_rect.zw, corner);
  gl_Position = vec4(p * u_projection.xy + u_projection.zw, 0.0, 1.0);
  v_color = a_color;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

std::string info_log(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
          : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  program ? glGetProgramInfoLog(object, length, nullptr, log.data())
          : glGetShaderInfoLog(object, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

std::expected<GLuint, DisplayError> compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string log = info_log(shader, false);
    glDeleteShader(shader);
    return std::unexpected(DisplayError{"quad shader does not compile: " + log});
  }
  return shader;
}

// Points the instance attributes at the quads from `first` on.
void point_attributes(std::size_t first) {
  const auto stride = static_cast<GLsizei>(sizeof(Quad));
  const std::size_t base = first * sizeof(Quad);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(base + offsetof(Quad, x0)));
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(base + offsetof(Quad, color)));
}

}  // namespace

struct GpuQuads::Gpu {
  std::weak_ptr<const GlContext> context;
  GLuint program = 0;
  GLuint vao = 0;
  GLuint vbo = 0;
  GLint projection = -1;
  std::size_t count = 0;

  Gpu() = default;
  Gpu(const Gpu&) = delete;
  Gpu& operator=(const Gpu&) = delete;
  ~Gpu() {
    // The names die with their context; delete them only while it exists.
    auto ctx = context.lock();
    if (!ctx) return;
    CurrentGlContext current(*ctx);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
  }
};

namespace {

// What one draw() call leaves for the render: kept in the frame arena.
struct DrawRecord {
  std::shared_ptr<const GpuQuads::Gpu> gpu;
  std::size_t first;
  std::size_t count;
};

void render_quads(const ImDrawList*, const ImDrawCmd* cmd) {
  const auto& record = *static_cast<const DrawRecord*>(cmd->UserCallbackData);
  const GpuQuads::Gpu& gpu = *record.gpu;
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data || record.first >= gpu.count) return;
  const std::size_t count = std::min(record.count, gpu.count - record.first);

  const ImVec2 pos = data->DisplayPos, size = data->DisplaySize, scale = data->FramebufferScale;
  const int fb_width = static_cast<int>(size.x * scale.x);
  const int fb_height = static_cast<int>(size.y * scale.y);
  if (fb_width <= 0 || fb_height <= 0) return;
  const ImVec2 clip_min((cmd->ClipRect.x - pos.x) * scale.x, (cmd->ClipRect.y - pos.y) * scale.y);
  const ImVec2 clip_max((cmd->ClipRect.z - pos.x) * scale.x, (cmd->ClipRect.w - pos.y) * scale.y);
  if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) return;

  glViewport(0, 0, fb_width, fb_height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(clip_min.x), static_cast<GLint>(fb_height - clip_max.y),
            static_cast<GLsizei>(clip_max.x - clip_min.x),
            static_cast<GLsizei>(clip_max.y - clip_min.y));
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  glUseProgram(gpu.program);
  glUniform4f(gpu.projection, 2.0f / size.x, -2.0f / size.y, -1.0f - 2.0f * pos.x / size.x,
              1.0f + 2.0f * pos.y / size.y);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  point_attributes(record.first);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
  glBindVertexArray(0);
}

}  // namespace

std::uint32_t straight_alpha(std::uint32_t premultiplied) {
  const std::uint32_t a = premultiplied >> 24;
  if (a == 0) return 0;
  if (a == 255) return premultiplied;
  std::uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    std::uint32_t c = (premultiplied >> shift) & 0xFFu;
    out |= std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
  }
  return out;
}

GpuQuads::GpuQuads(std::shared_ptr<Gpu> gpu) : gpu_(std::move(gpu)) {}
GpuQuads::GpuQuads(GpuQuads&&) noexcept = default;
GpuQuads& GpuQuads::operator=(GpuQuads&&) noexcept = default;
GpuQuads::~GpuQuads() = default;

std::expected<GpuQuads, DisplayError> GpuQuads::create(const Window& window) {
  auto gpu = std::make_shared<Gpu>();
  gpu->context = window.gl_context();
  auto context = gpu->context.lock();
  if (!context) return std::unexpected(DisplayError{"the window has no GL context"});
  CurrentGlContext current(*context);

  auto vs = compile(GL_VERTEX_SHADER, kVertexShader);
  if (!vs) return std::unexpected(vs.error());
  auto fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!fs) {
    glDeleteShader(*vs);
    return std::unexpected(fs.error());
  }
  gpu->program = glCreateProgram();
  glAttachShader(gpu->program, *vs);
  glAttachShader(gpu->program, *fs);
  glLinkProgram(gpu->program);
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(gpu->program, GL_LINK_STATUS, &ok);
  if (!ok)
    return std::unexpected(
        DisplayError{"quad program does not link: " + info_log(gpu->program, true)});
  gpu->projection = glGetUniformLocation(gpu->program, "u_projection");

  GLint last_vao = 0, last_buffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &last_vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &last_buffer);
  glGenVertexArrays(1, &gpu->vao);
  glGenBuffers(1, &gpu->vbo);
  glBindVertexArray(gpu->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribDivisor(0, 1);
  glVertexAttribDivisor(1, 1);
  point_attributes(0);
  glBindVertexArray(static_cast<GLuint>(last_vao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(last_buffer));
  if (GLenum error = glGetError(); error != GL_NO_ERROR) {
    return std::unexpected(
        DisplayError{fmt::format("GL error 0x{:x} while setting up quads", error)});
  }
  return GpuQuads(std::move(gpu));
}

void GpuQuads::upload(std::span<const Quad> quads) {
  if (!gpu_) panic("GpuQuads::upload on a moved-from object");
  if (quads.size() > kMaxQuads)
    panicf("GpuQuads::upload of {} quads (max {})", quads.size(), kMaxQuads);
  auto context = gpu_->context.lock();
  if (!context) panic("GpuQuads::upload after its window closed");
  CurrentGlContext current(*context);
  GLint last_buffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &last_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, gpu_->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size_bytes()), quads.data(),
               GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(last_buffer));
  gpu_->count = quads.size();
}

std::size_t GpuQuads::size() const { return gpu_ ? gpu_->count : 0; }

void GpuQuads::draw(ImDrawList& list, FrameArena& arena, std::size_t first,
                    std::size_t count) const {
  if (!gpu_) panic("GpuQuads::draw on a moved-from object");
  const DrawRecord* record = arena.make<DrawRecord>(DrawRecord{gpu_, first, count});
  list.AddCallback(render_quads, const_cast<DrawRecord*>(record));
  list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void draw_quads_2d(ImDrawList& list, std::span<const Quad> quads) {
  // 8,192 quads are 32,768 vertices: one reservation stays below 65,536.
  constexpr std::size_t kChunk = 8192;
  const ImVec2 clip_min = list.GetClipRectMin(), clip_max = list.GetClipRectMax();
  for (std::size_t start = 0; start < quads.size(); start += kChunk) {
    const std::size_t end = std::min(quads.size(), start + kChunk);
    const int reserved = static_cast<int>(end - start);
    list.PrimReserve(reserved * 6, reserved * 4);
    int used = 0;
    for (std::size_t i = start; i < end; ++i) {
      const Quad& q = quads[i];
      // Also skips empty and NaN rectangles.
      if (!(q.x1 > q.x0 && q.y1 > q.y0 && q.x1 > clip_min.x && q.x0 < clip_max.x &&
            q.y1 > clip_min.y && q.y0 < clip_max.y)) {
        continue;
      }
      const std::uint32_t color = straight_alpha(q.color);
      if (color == 0) continue;
      list.PrimRect(ImVec2(q.x0, q.y0), ImVec2(q.x1, q.y1), color);
      ++used;
    }
    list.PrimUnreserve((reserved - used) * 6, (reserved - used) * 4);
  }
}

}  // namespace qv::platform
