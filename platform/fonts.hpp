// The UI fonts: Noto Sans CJK SC for text, with the embedded Phosphor icons
// merged in, baked into ImGui's font atlas at fixed pixel sizes.
//
// ImGui 1.86 bakes only the characters it is given. The text glyphs are
// ImGui's common Simplified Chinese set plus every character that appears in
// the program's own sources (collected at build time), so every UI text can
// be drawn; the icons are the Private Use Area of the icon font. Characters
// above U+FFFF cannot be drawn (16-bit ImWchar): use icons, not emoji.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display_error.hpp"
#include "base/text.hpp"

namespace qv::platform {

inline constexpr std::string_view kDefaultCjkFontFile =
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline constexpr std::string_view kDefaultCjkFamily = "Noto Sans CJK SC";

// A text that needs the Chinese face beyond ImGui's common set (沪 is not in
// it): every font built is checked against it.
inline constexpr std::string_view kCjkProbeText = "订单流 沪深";

// The icon font maps its icons into the Private Use Area of the BMP.
inline constexpr char32_t kPrivateUseFirst = 0xE000;
inline constexpr char32_t kPrivateUseLast = 0xF8FF;
constexpr bool is_private_use(char32_t cp) {
  return cp >= kPrivateUseFirst && cp <= kPrivateUseLast;
}

// Code points of Phosphor Regular 2.1 icons.
namespace icons {
inline constexpr char32_t kBell = 0xE0CE;
inline constexpr char32_t kChartLine = 0xE154;
inline constexpr char32_t kCheck = 0xE182;
inline constexpr char32_t kGear = 0xE270;
inline constexpr char32_t kLightning = 0xE2DE;
inline constexpr char32_t kMagnifyingGlass = 0xE30C;
inline constexpr char32_t kWarning = 0xE4E0;
inline constexpr char32_t kX = 0xE4F6;
}  // namespace icons

// An icon as UTF-8 text for ImGui's text calls.
constexpr Utf8Bytes icon_text(char32_t icon) { return utf8_bytes(icon); }

// The non-ASCII code points of the program's sources, sorted and unique.
std::span<const char32_t> source_code_points();

// ImGui glyph ranges (pairs, zero-terminated) of ImGui's common Simplified
// Chinese set plus `extra`. Private Use Area code points (they belong to the
// icon font) and code points above U+FFFF are left out.
std::vector<ImWchar> text_glyph_ranges(std::span<const char32_t> extra);
// text_glyph_ranges(source_code_points()), built once; lives for the process.
const ImWchar* ui_text_glyph_ranges();
// The icon font's ranges: the Private Use Area.
const ImWchar* icon_glyph_ranges();

struct FontOptions {
  std::filesystem::path cjk_file{kDefaultCjkFontFile};
  // Family name of the face to use (a .ttc holds several faces).
  std::string cjk_family{kDefaultCjkFamily};
};

// The index of the face whose family (name ID 1 or 16) is `family` in a font
// file or collection.
std::expected<int, DisplayError> find_font_face(std::span<const std::uint8_t> data,
                                                std::string_view family);

// One font of a family.
struct FontSource {
  enum class Kind : std::uint8_t {
    File,     // a face of a font file, with the UI's text glyphs
    BuiltIn,  // ImGui's own font
    Icons,    // the embedded icon font
  };
  Kind kind = Kind::File;
  std::filesystem::path file;
  // File: the family name of the face to take (a .ttc holds several); empty
  // takes the first face.
  std::string face_family;
  bool operator==(const FontSource&) const = default;
};

// A named family: its fonts in fallback order (the first that has a glyph
// draws it).
struct FontFamily {
  std::string name;
  std::vector<FontSource> sources;
};

// The fonts of each family, one per baked pixel size (in the order the sizes
// were given). Families with the same fonts share their ImFonts.
struct BakedFonts {
  std::vector<std::pair<std::string, std::vector<ImFont*>>> families;

  const std::vector<ImFont*>* find(std::string_view family) const;
  // The family's font at the size's index; null when there is none.
  ImFont* font(std::string_view family, std::size_t size_index) const;
  // The first family's fonts (the body text).
  const std::vector<ImFont*>& body() const { return families.front().second; }
};

// The body family of `options`: "proportional", the CJK face with the icons.
std::vector<FontFamily> default_font_families(const FontOptions& options = {});

// Clears `atlas` and bakes every family at every requested pixel size; each
// font file is read once and its bytes are shared by all its fonts. Text
// faces get the UI's text glyphs, the icon font the Private Use Area. A family
// with a font file must draw kCjkProbeText. The atlas is built here and its
// input data freed; a GL backend still has to upload the texture. On failure
// the atlas is left empty (ImGui then falls back to its default font). Not
// during a frame: ImGui locks the atlas between NewFrame and Render.
std::expected<BakedFonts, DisplayError> bake_font_families(ImFontAtlas& atlas,
                                                           std::span<const float> pixel_sizes,
                                                           std::span<const FontFamily> families);

// bake_font_families with the body family of `options`: the body font of
// each size.
std::expected<std::vector<ImFont*>, DisplayError> build_ui_fonts(ImFontAtlas& atlas,
                                                                 std::span<const float> pixel_sizes,
                                                                 const FontOptions& options = {});

}  // namespace qv::platform
