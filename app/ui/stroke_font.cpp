#include "app/ui/stroke_font.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/text.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {
namespace {

constexpr GlyphStroke glyph_line(float x1, float y1, float x2, float y2) {
  return {GlyphStroke::Kind::Line, {x1, y1, x2, y2, 0}};
}
constexpr GlyphStroke glyph_arc(float cx, float cy, float r, float a, float b) {
  return {GlyphStroke::Kind::Arc, {cx, cy, r, a, b}};
}
constexpr GlyphStroke glyph_dot(float x, float y) { return {GlyphStroke::Kind::Dot, {x, y, 0, 0, 0}}; }

// Shared shapes.
constexpr std::array kGlyphMinus{glyph_line(0.08f, 0.5f, 0.40f, 0.5f)};
constexpr std::array kGlyphDot{glyph_dot(0.15f, 0.88f)};
constexpr std::array kGlyphSlash{glyph_line(0.40f, 0.06f, 0.06f, 0.94f)};
constexpr std::array kGlyphZero{glyph_arc(0.33f, 0.5f, 0.34f, 70, 290), glyph_arc(0.33f, 0.5f, 0.34f, -58, 58)};
constexpr std::array kGlyphOne{glyph_line(0.16f, 0.06f, 0.16f, 0.94f)};
constexpr std::array kGlyphTwo{glyph_arc(0.30f, 0.30f, 0.22f, -30, 160), glyph_line(0.49f, 0.41f, 0.08f, 0.92f),
                               glyph_line(0.08f, 0.92f, 0.54f, 0.92f)};
constexpr std::array kGlyphThree{glyph_arc(0.29f, 0.29f, 0.21f, -90, 150), glyph_arc(0.29f, 0.70f, 0.23f, -150, 90)};
constexpr std::array kGlyphFour{glyph_line(0.46f, 0.06f, 0.46f, 0.94f), glyph_line(0.46f, 0.06f, 0.06f, 0.66f),
                                glyph_line(0.06f, 0.66f, 0.58f, 0.66f)};
constexpr std::array kGlyphFive{glyph_line(0.52f, 0.08f, 0.12f, 0.08f), glyph_line(0.12f, 0.08f, 0.10f, 0.46f),
                                glyph_arc(0.30f, 0.66f, 0.26f, 220, 150)};
constexpr std::array kGlyphSix{glyph_arc(0.32f, 0.68f, 0.26f, 0, 360), glyph_line(0.48f, 0.08f, 0.09f, 0.62f)};
constexpr std::array kGlyphSeven{glyph_line(0.06f, 0.08f, 0.54f, 0.08f), glyph_line(0.54f, 0.08f, 0.22f, 0.94f)};
constexpr std::array kGlyphEight{glyph_arc(0.31f, 0.28f, 0.20f, 0, 360), glyph_arc(0.31f, 0.70f, 0.24f, 0, 360)};
constexpr std::array kGlyphNine{glyph_arc(0.32f, 0.32f, 0.26f, 0, 360), glyph_line(0.57f, 0.38f, 0.20f, 0.94f)};
constexpr std::array kGlyphUpperA{glyph_line(0.06f, 0.94f, 0.38f, 0.06f), glyph_line(0.38f, 0.06f, 0.70f, 0.94f),
                                  glyph_line(0.18f, 0.62f, 0.58f, 0.62f)};
constexpr std::array kGlyphUpperB{glyph_line(0.10f, 0.06f, 0.10f, 0.94f), glyph_arc(0.40f, 0.28f, 0.22f, -90, 90),
                                  glyph_arc(0.44f, 0.72f, 0.22f, -90, 90)};
constexpr std::array kGlyphUpperC{glyph_arc(0.40f, 0.5f, 0.36f, 45, 315)};
constexpr std::array kGlyphUnderscore{glyph_line(0.04f, 0.94f, 0.52f, 0.94f)};
constexpr std::array kGlyphUpperS{glyph_arc(0.30f, 0.29f, 0.22f, 20, 270), glyph_arc(0.30f, 0.71f, 0.22f, 200, 90)};
constexpr std::array kGlyphLowerS{glyph_arc(0.30f, 0.52f, 0.14f, 20, 270), glyph_arc(0.30f, 0.80f, 0.14f, 200, 90)};
constexpr std::array kGlyphUpperT{glyph_line(0.04f, 0.08f, 0.68f, 0.08f), glyph_line(0.36f, 0.08f, 0.36f, 0.94f)};
constexpr std::array kGlyphLowerT{glyph_line(0.30f, 0.16f, 0.30f, 0.94f), glyph_line(0.10f, 0.40f, 0.54f, 0.40f)};
constexpr std::array kGlyphUpperV{glyph_line(0.06f, 0.06f, 0.35f, 0.94f), glyph_line(0.35f, 0.94f, 0.64f, 0.06f)};
constexpr std::array kGlyphLowerV{glyph_line(0.06f, 0.38f, 0.35f, 0.94f), glyph_line(0.35f, 0.94f, 0.64f, 0.38f)};
constexpr std::array kGlyphUpperW{glyph_line(0.06f, 0.06f, 0.24f, 0.94f), glyph_line(0.24f, 0.94f, 0.44f, 0.30f),
                                  glyph_line(0.44f, 0.30f, 0.64f, 0.94f), glyph_line(0.64f, 0.94f, 0.82f, 0.06f)};
constexpr std::array kGlyphLowerW{glyph_line(0.06f, 0.38f, 0.24f, 0.94f), glyph_line(0.24f, 0.94f, 0.44f, 0.50f),
                                  glyph_line(0.44f, 0.50f, 0.64f, 0.94f), glyph_line(0.64f, 0.94f, 0.82f, 0.38f)};
constexpr std::array kGlyphUpperX{glyph_line(0.06f, 0.06f, 0.41f, 0.5f), glyph_line(0.41f, 0.5f, 0.76f, 0.94f),
                                  glyph_line(0.76f, 0.06f, 0.41f, 0.5f), glyph_line(0.41f, 0.5f, 0.06f, 0.94f)};
constexpr std::array kGlyphLowerX{glyph_line(0.06f, 0.38f, 0.41f, 0.66f), glyph_line(0.41f, 0.66f, 0.76f, 0.94f),
                                  glyph_line(0.76f, 0.38f, 0.41f, 0.66f), glyph_line(0.41f, 0.66f, 0.06f, 0.94f)};
constexpr std::array kGlyphUpperY{glyph_line(0.06f, 0.06f, 0.36f, 0.5f), glyph_line(0.66f, 0.06f, 0.36f, 0.5f),
                                  glyph_line(0.36f, 0.5f, 0.36f, 0.94f)};
constexpr std::array kGlyphUpperZ{glyph_line(0.06f, 0.08f, 0.58f, 0.08f), glyph_line(0.58f, 0.08f, 0.06f, 0.92f),
                                  glyph_line(0.06f, 0.92f, 0.58f, 0.92f)};
constexpr std::array kGlyphLowerZ{glyph_line(0.08f, 0.38f, 0.56f, 0.38f), glyph_line(0.56f, 0.38f, 0.08f, 0.94f),
                                  glyph_line(0.08f, 0.94f, 0.56f, 0.94f)};
constexpr std::array kGlyphLowerA{glyph_arc(0.30f, 0.68f, 0.26f, 0, 360), glyph_line(0.58f, 0.38f, 0.58f, 0.94f)};
constexpr std::array kGlyphLowerB{glyph_line(0.10f, 0.06f, 0.10f, 0.94f), glyph_arc(0.34f, 0.68f, 0.24f, 0, 180),
                                  glyph_arc(0.34f, 0.68f, 0.24f, 180, 360)};
constexpr std::array kGlyphLowerC{glyph_arc(0.32f, 0.66f, 0.26f, 40, 320)};
constexpr std::array kGlyphLowerD{glyph_arc(0.30f, 0.68f, 0.24f, 0, 360), glyph_line(0.56f, 0.06f, 0.56f, 0.94f)};
constexpr std::array kGlyphLowerE{glyph_line(0.06f, 0.66f, 0.56f, 0.66f), glyph_arc(0.31f, 0.66f, 0.26f, 0, 320)};
constexpr std::array kGlyphLowerF{glyph_arc(0.38f, 0.22f, 0.16f, 30, 180), glyph_line(0.22f, 0.22f, 0.22f, 0.94f),
                                  glyph_line(0.06f, 0.40f, 0.42f, 0.40f)};
constexpr std::array kGlyphLowerG{glyph_arc(0.30f, 0.58f, 0.22f, 0, 360), glyph_line(0.52f, 0.38f, 0.52f, 0.76f),
                                  glyph_arc(0.32f, 0.76f, 0.20f, 200, 360)};
constexpr std::array kGlyphLowerH{glyph_line(0.10f, 0.06f, 0.10f, 0.94f), glyph_arc(0.32f, 0.62f, 0.22f, 0, 180),
                                  glyph_line(0.54f, 0.62f, 0.54f, 0.94f)};
constexpr std::array kGlyphLowerI{glyph_dot(0.16f, 0.12f), glyph_line(0.16f, 0.38f, 0.16f, 0.94f)};
constexpr std::array kGlyphLowerJ{glyph_dot(0.26f, 0.12f), glyph_line(0.26f, 0.38f, 0.26f, 0.80f),
                                  glyph_arc(0.12f, 0.80f, 0.14f, 180, 360)};
constexpr std::array kGlyphUpperK{glyph_line(0.12f, 0.06f, 0.12f, 0.94f), glyph_line(0.62f, 0.06f, 0.12f, 0.56f),
                                  glyph_line(0.28f, 0.42f, 0.62f, 0.94f)};
constexpr std::array kGlyphLowerK{glyph_line(0.12f, 0.06f, 0.12f, 0.94f), glyph_line(0.56f, 0.38f, 0.12f, 0.70f),
                                  glyph_line(0.26f, 0.60f, 0.58f, 0.94f)};
constexpr std::array kGlyphUpperL{glyph_line(0.14f, 0.08f, 0.14f, 0.92f), glyph_line(0.14f, 0.88f, 0.50f, 0.88f)};
constexpr std::array kGlyphUpperM{glyph_line(0.08f, 0.94f, 0.08f, 0.06f), glyph_line(0.08f, 0.06f, 0.46f, 0.60f),
                                  glyph_line(0.46f, 0.60f, 0.84f, 0.06f), glyph_line(0.84f, 0.06f, 0.84f, 0.94f)};
constexpr std::array kGlyphLowerM{glyph_line(0.08f, 0.38f, 0.08f, 0.94f), glyph_arc(0.27f, 0.58f, 0.19f, 0, 180),
                                  glyph_line(0.46f, 0.58f, 0.46f, 0.94f), glyph_arc(0.65f, 0.58f, 0.19f, 0, 180),
                                  glyph_line(0.84f, 0.58f, 0.84f, 0.94f)};
constexpr std::array kGlyphLowerN{glyph_line(0.10f, 0.38f, 0.10f, 0.94f), glyph_arc(0.32f, 0.60f, 0.22f, 0, 180),
                                  glyph_line(0.54f, 0.60f, 0.54f, 0.94f)};
constexpr std::array kGlyphUpperO{glyph_arc(0.39f, 0.5f, 0.36f, 0, 180), glyph_arc(0.39f, 0.5f, 0.36f, 180, 360)};
constexpr std::array kGlyphLowerO{glyph_arc(0.33f, 0.66f, 0.27f, 0, 180), glyph_arc(0.33f, 0.66f, 0.27f, 180, 360)};
constexpr std::array kGlyphUpperP{glyph_line(0.10f, 0.06f, 0.10f, 0.94f), glyph_arc(0.36f, 0.30f, 0.24f, -90, 90)};
constexpr std::array kGlyphLowerP{glyph_line(0.10f, 0.38f, 0.10f, 0.94f), glyph_arc(0.34f, 0.60f, 0.22f, 0, 360)};
constexpr std::array kGlyphLowerQ{glyph_arc(0.30f, 0.60f, 0.22f, 0, 360), glyph_line(0.52f, 0.38f, 0.52f, 0.94f)};
constexpr std::array kGlyphLowerU{glyph_line(0.10f, 0.38f, 0.10f, 0.70f), glyph_arc(0.32f, 0.70f, 0.22f, 180, 360),
                                  glyph_line(0.54f, 0.38f, 0.54f, 0.94f)};
constexpr std::array kGlyphLowerR{glyph_line(0.10f, 0.38f, 0.10f, 0.94f), glyph_arc(0.34f, 0.62f, 0.24f, 60, 180)};
constexpr std::array kGlyphLowerY{glyph_line(0.06f, 0.38f, 0.36f, 0.80f), glyph_line(0.64f, 0.38f, 0.20f, 0.94f)};

struct GlyphEntry {
  char32_t c;
  StrokeGlyph glyph;
};
const std::array kGlyphs{
    GlyphEntry{U'-', {0.48f, kGlyphMinus}},      GlyphEntry{U'.', {0.30f, kGlyphDot}},
    GlyphEntry{U'/', {0.46f, kGlyphSlash}},      GlyphEntry{U'0', {0.66f, kGlyphZero}},
    GlyphEntry{U'1', {0.32f, kGlyphOne}},        GlyphEntry{U'I', {0.32f, kGlyphOne}},
    GlyphEntry{U'l', {0.32f, kGlyphOne}},        GlyphEntry{U'2', {0.62f, kGlyphTwo}},
    GlyphEntry{U'3', {0.62f, kGlyphThree}},      GlyphEntry{U'4', {0.64f, kGlyphFour}},
    GlyphEntry{U'5', {0.62f, kGlyphFive}},       GlyphEntry{U'6', {0.64f, kGlyphSix}},
    GlyphEntry{U'7', {0.60f, kGlyphSeven}},      GlyphEntry{U'8', {0.62f, kGlyphEight}},
    GlyphEntry{U'9', {0.64f, kGlyphNine}},       GlyphEntry{U'A', {0.76f, kGlyphUpperA}},
    GlyphEntry{U'B', {0.78f, kGlyphUpperB}},     GlyphEntry{U'C', {0.70f, kGlyphUpperC}},
    GlyphEntry{U'_', {0.56f, kGlyphUnderscore}}, GlyphEntry{U'S', {0.58f, kGlyphUpperS}},
    GlyphEntry{U's', {0.58f, kGlyphLowerS}},     GlyphEntry{U'T', {0.72f, kGlyphUpperT}},
    GlyphEntry{U't', {0.72f, kGlyphLowerT}},     GlyphEntry{U'V', {0.70f, kGlyphUpperV}},
    GlyphEntry{U'v', {0.70f, kGlyphLowerV}},     GlyphEntry{U'X', {0.82f, kGlyphUpperX}},
    GlyphEntry{U'x', {0.82f, kGlyphLowerX}},     GlyphEntry{U'Z', {0.64f, kGlyphUpperZ}},
    GlyphEntry{U'z', {0.64f, kGlyphLowerZ}},     GlyphEntry{U'a', {0.68f, kGlyphLowerA}},
    GlyphEntry{U'b', {0.64f, kGlyphLowerB}},     GlyphEntry{U'c', {0.60f, kGlyphLowerC}},
    GlyphEntry{U'd', {0.64f, kGlyphLowerD}},     GlyphEntry{U'e', {0.62f, kGlyphLowerE}},
    GlyphEntry{U'f', {0.48f, kGlyphLowerF}},     GlyphEntry{U'g', {0.64f, kGlyphLowerG}},
    GlyphEntry{U'h', {0.64f, kGlyphLowerH}},     GlyphEntry{U'i', {0.32f, kGlyphLowerI}},
    GlyphEntry{U'j', {0.40f, kGlyphLowerJ}},     GlyphEntry{U'K', {0.66f, kGlyphUpperK}},
    GlyphEntry{U'k', {0.66f, kGlyphLowerK}},     GlyphEntry{U'L', {0.58f, kGlyphUpperL}},
    GlyphEntry{U'M', {0.92f, kGlyphUpperM}},     GlyphEntry{U'm', {1.02f, kGlyphLowerM}},
    GlyphEntry{U'n', {0.64f, kGlyphLowerN}},     GlyphEntry{U'O', {0.78f, kGlyphUpperO}},
    GlyphEntry{U'o', {0.66f, kGlyphLowerO}},     GlyphEntry{U'P', {0.72f, kGlyphUpperP}},
    GlyphEntry{U'p', {0.64f, kGlyphLowerP}},     GlyphEntry{U'q', {0.64f, kGlyphLowerQ}},
    GlyphEntry{U'u', {0.64f, kGlyphLowerU}},     GlyphEntry{U'r', {0.50f, kGlyphLowerR}},
    GlyphEntry{U'W', {0.88f, kGlyphUpperW}},     GlyphEntry{U'w', {0.88f, kGlyphLowerW}},
    GlyphEntry{U'Y', {0.72f, kGlyphUpperY}},     GlyphEntry{U'y', {0.70f, kGlyphLowerY}},
};

constexpr float kStrokeBlankAdvance = 0.32f;
constexpr float kStrokeOtherAdvance = 0.55f;
constexpr float kStrokeSpacing = 0.11f;
constexpr float kStrokeHeight = 1.08f;

bool stroke_is_blank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0; }
bool stroke_is_whitespace(char32_t c) { return stroke_is_blank(c) || c == U'\n' || c == U'\r'; }

void stroke_segment(ImDrawList* dl, ImVec2 a, ImVec2 b, float r, ImU32 col) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  if (std::sqrt(dx * dx + dy * dy) < 0.4f) {
    dl->AddCircleFilled(a, r, col, 12);
    return;
  }
  dl->AddLine(a, b, col, 2 * r);
  dl->AddCircleFilled(a, r, col, 12);
  dl->AddCircleFilled(b, r, col, 12);
}

}  // namespace

const StrokeGlyph* stroke_glyph(char32_t c) {
  for (const GlyphEntry& e : kGlyphs) {
    if (e.c == c) return &e.glyph;
  }
  return nullptr;
}

TextMetrics text_advance_widths(std::string_view text, float size) {
  TextMetrics m;
  const std::u32string cps = decode_utf8_lossy(text);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    float a = kStrokeOtherAdvance * size;
    if (stroke_is_blank(cps[i])) {
      a = kStrokeBlankAdvance * size;
    } else if (const StrokeGlyph* g = stroke_glyph(cps[i])) {
      a = g->advance * size;
    }
    m.advances.push_back(a);
    m.width += a;
    if (i + 1 < cps.size()) m.width += kStrokeSpacing * size;
  }
  m.height = kStrokeHeight * size;
  return m;
}

int arc_pieces(float start_deg, float end_deg) {
  if (end_deg < start_deg) end_deg += 360;
  const int n = static_cast<int>(std::ceil((end_deg - start_deg) / 9.0f));
  return std::clamp(n, 6, 28);
}

ImVec2 fit_text_to_width(ImDrawList* dl, ImVec2 pos, std::string_view text, float size, std::uint32_t color) {
  const TextMetrics m = text_advance_widths(text, size);
  if (size < 4 || renderer::alpha(color) == 0) return ImVec2(m.width, m.height);
  const ImU32 col = renderer::color_u32(color);
  const float r = std::max(size * 0.152f / 2, 0.8f);
  const std::u32string cps = decode_utf8_lossy(text);
  float pen = pos.x;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    auto at = [&](float x, float y) { return ImVec2(pen + x * size, pos.y + y * size); };
    if (const StrokeGlyph* g = stroke_glyph(cps[i])) {
      for (const GlyphStroke& s : g->strokes) {
        switch (s.kind) {
          case GlyphStroke::Kind::Line:
            stroke_segment(dl, at(s.v[0], s.v[1]), at(s.v[2], s.v[3]), r, col);
            break;
          case GlyphStroke::Kind::Dot:
            dl->AddCircleFilled(at(s.v[0], s.v[1]), 1.05f * r, col, 12);
            break;
          case GlyphStroke::Kind::Arc: {
            float a0 = s.v[3], a1 = s.v[4];
            if (a1 < a0) a1 += 360;
            const int n = arc_pieces(a0, a1);
            auto point = [&](float deg) {
              const float rad = deg * std::numbers::pi_v<float> / 180;
              // Counter-clockwise with y up: screen y grows downward.
              return at(s.v[0] + s.v[2] * std::cos(rad), s.v[1] - s.v[2] * std::sin(rad));
            };
            for (int k = 0; k < n; ++k) {
              stroke_segment(dl, point(a0 + (a1 - a0) * k / n), point(a0 + (a1 - a0) * (k + 1) / n), r, col);
            }
            break;
          }
        }
      }
    } else if (!stroke_is_whitespace(cps[i])) {
      const Utf8Bytes b = utf8_bytes(cps[i]);
      dl->AddText(ImGui::GetFont(), 0.72f * size, ImVec2(pen, pos.y + 0.22f * size), col, b.bytes, b.bytes + b.size);
    }
    pen += m.advances[i] + kStrokeSpacing * size;
  }
  return ImVec2(m.width, m.height);
}

void stroke_label_box(std::string_view text, float size, std::uint32_t color) {
  const TextMetrics m = text_advance_widths(text, size);
  const ImVec2 box(std::max(m.width + 32, 160.0f), m.height + 24);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(box);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(min, ImVec2(min.x + box.x, min.y + box.y), IM_COL32(8, 8, 10, 255), 6);
  fit_text_to_width(dl, ImVec2(min.x + 16, min.y + 12), text, size, color);
}

}  // namespace qv::app
