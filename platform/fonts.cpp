#include "platform/fonts.hpp"

#include "base/log.hpp"
#include "platform/icon_font.hpp"

#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace qv::platform {

namespace generated {
extern const char32_t kSourceCodePoints[];
extern const std::size_t kSourceCodePointCount;
}  // namespace generated

namespace {

constexpr const char* kLogTarget = "platform::fonts";
constexpr float kMinPixelSize = 1.0f;
constexpr float kMaxPixelSize = 256.0f;
// Larger than any font file we expect (the CJK collection is about 19 MB).
constexpr std::uintmax_t kMaxFontFileBytes = 256u << 20;
constexpr std::uint32_t kMaxFacesInCollection = 256;

std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }

// Whether the table directory of the face at `offset` and every table it lists
// lie inside the data: the font parser trusts these offsets.
bool face_tables_inside(std::span<const std::uint8_t> data, std::size_t offset) {
  if (offset > data.size() || data.size() - offset < 12) return false;
  std::size_t tables = be16(data.data() + offset + 4);
  if ((data.size() - offset - 12) / 16 < tables) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::uint8_t* record = data.data() + offset + 12 + 16 * i;
    std::size_t at = be32(record + 8), length = be32(record + 12);
    if (at > data.size() || length > data.size() - at) return false;
  }
  return true;
}

// Name strings of the Windows platform are UTF-16 big-endian.
std::string utf16be_to_utf8(const std::uint8_t* p, std::size_t bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    char32_t unit = be16(p + i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes) {
      char32_t low = be16(p + i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    out += utf8_bytes(unit).view();
  }
  return out;
}

std::string face_name(const stbtt_fontinfo& info, std::span<const std::uint8_t> data, int name_id) {
  int length = 0;
  const char* name =
      stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                              STBTT_MS_LANG_ENGLISH, name_id);
  if (!name || length <= 0) return {};
  const auto* p = reinterpret_cast<const std::uint8_t*>(name);
  if (p < data.data() || p > data.data() + data.size() ||
      static_cast<std::size_t>(length) > static_cast<std::size_t>(data.data() + data.size() - p)) {
    return {};
  }
  return utf16be_to_utf8(p, static_cast<std::size_t>(length));
}

struct ImFreeDeleter {
  void operator()(void* p) const { IM_FREE(p); }
};
using FontBuffer = std::unique_ptr<std::uint8_t[], ImFreeDeleter>;

// Reads a font file into memory that ImGui's atlas can take over.
std::expected<FontBuffer, DisplayError> read_font_file(const std::filesystem::path& path,
                                                       std::size_t& size) {
  std::error_code ec;
  std::uintmax_t bytes = std::filesystem::file_size(path, ec);
  if (ec) {
    std::string hint = path == kDefaultCjkFontFile ? " (install the fonts-noto-cjk package)" : "";
    return std::unexpected(DisplayError{
        fmt::format("font file {} not found: {}{}", path.string(), ec.message(), hint)});
  }
  if (bytes == 0 || bytes > kMaxFontFileBytes) {
    return std::unexpected(DisplayError{
        fmt::format("font file {} has an unusable size ({} bytes)", path.string(), bytes)});
  }
  FontBuffer buffer(static_cast<std::uint8_t*>(IM_ALLOC(static_cast<std::size_t>(bytes))));
  std::ifstream in(path, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(buffer.get()), static_cast<std::streamsize>(bytes))) {
    return std::unexpected(DisplayError{fmt::format("cannot read font file {}", path.string())});
  }
  size = static_cast<std::size_t>(bytes);
  return buffer;
}

}  // namespace

std::span<const char32_t> source_code_points() {
  return {generated::kSourceCodePoints, generated::kSourceCodePointCount};
}

std::vector<ImWchar> text_glyph_ranges(std::span<const char32_t> extra) {
  ImFontAtlas atlas;  // only for its static range tables
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(atlas.GetGlyphRangesChineseSimplifiedCommon());
  for (char32_t cp : extra) {
    if (cp == 0 || cp > 0xFFFF || is_private_use(cp)) continue;
    builder.AddChar(static_cast<ImWchar>(cp));
  }
  ImVector<ImWchar> built;
  builder.BuildRanges(&built);
  return {built.begin(), built.end()};
}

const ImWchar* ui_text_glyph_ranges() {
  static const std::vector<ImWchar> ranges = text_glyph_ranges(source_code_points());
  return ranges.data();
}

const ImWchar* icon_glyph_ranges() {
  static const ImWchar ranges[] = {static_cast<ImWchar>(kPrivateUseFirst),
                                   static_cast<ImWchar>(kPrivateUseLast), 0};
  return ranges;
}

std::expected<int, DisplayError> find_font_face(std::span<const std::uint8_t> data,
                                                std::string_view family) {
  const auto* base = reinterpret_cast<const unsigned char*>(data.data());
  if (data.size() < 12) return std::unexpected(DisplayError{"not a font file (too short)"});
  std::uint32_t faces = 1;
  if (std::memcmp(base, "ttcf", 4) == 0) {
    faces = be32(base + 8);
    if (faces == 0 || faces > kMaxFacesInCollection || (data.size() - 12) / 4 < faces) {
      return std::unexpected(DisplayError{"corrupt font collection header"});
    }
  } else if (stbtt_GetNumberOfFonts(base) != 1) {
    return std::unexpected(DisplayError{"not a TrueType or OpenType font"});
  }

  std::string seen;
  for (std::uint32_t i = 0; i < faces; ++i) {
    int offset = stbtt_GetFontOffsetForIndex(base, static_cast<int>(i));
    stbtt_fontinfo info;
    if (offset < 0 || !face_tables_inside(data, static_cast<std::size_t>(offset)) ||
        !stbtt_InitFont(&info, base, offset)) {
      return std::unexpected(DisplayError{fmt::format("face {} of the font file is corrupt", i)});
    }
    std::string name = face_name(info, data, 1);
    if (name == family || face_name(info, data, 16) == family) return static_cast<int>(i);
    if (!seen.empty()) seen += ", ";
    seen += name.empty() ? "(unnamed)" : name;
  }
  return std::unexpected(
      DisplayError{fmt::format("no face named \"{}\" (faces: {})", family, seen)});
}

std::expected<std::vector<ImFont*>, DisplayError> build_ui_fonts(ImFontAtlas& atlas,
                                                                 std::span<const float> pixel_sizes,
                                                                 const FontOptions& options) {
  if (atlas.Locked) return std::unexpected(DisplayError{"the font atlas is in use by a frame"});
  if (pixel_sizes.empty()) return std::unexpected(DisplayError{"no font sizes requested"});
  for (float px : pixel_sizes) {
    if (!(px >= kMinPixelSize && px <= kMaxPixelSize)) {
      return std::unexpected(DisplayError{
          fmt::format("font size {} is outside {}..{} pixels", px, kMinPixelSize, kMaxPixelSize)});
    }
  }
  const std::string file = options.cjk_file.string();
  std::size_t size = 0;
  auto buffer = read_font_file(options.cjk_file, size);
  if (!buffer) return std::unexpected(buffer.error());
  auto face = find_font_face({buffer->get(), size}, options.cjk_family);
  if (!face) {
    return std::unexpected(DisplayError{fmt::format("{}: {}", file, face.error().message)});
  }

  atlas.Clear();
  auto fail = [&atlas](std::string message) {
    atlas.Clear();
    return std::unexpected(DisplayError{std::move(message)});
  };
  std::span<const std::uint8_t> icons = icon_font_bytes();
  std::uint8_t* text_data = buffer->release();  // the atlas frees it (first font owns it)
  std::vector<ImFont*> fonts;
  for (std::size_t i = 0; i < pixel_sizes.size(); ++i) {
    const float px = pixel_sizes[i];
    ImFontConfig text;
    text.FontNo = *face;
    text.FontDataOwnedByAtlas = i == 0;
    // CJK glyphs are many: one horizontal sample keeps the atlas small, and
    // snapping keeps them sharp.
    text.OversampleH = 1;
    text.PixelSnapH = true;
    std::snprintf(text.Name, sizeof text.Name, "%.24s %.0fpx", options.cjk_family.c_str(), px);
    ImFont* font = atlas.AddFontFromMemoryTTF(text_data, static_cast<int>(size), px, &text,
                                              ui_text_glyph_ranges());
    if (!font) return fail(fmt::format("cannot add {} at {} pixels", file, px));
    ImFontConfig icon;
    icon.MergeMode = true;
    icon.FontDataOwnedByAtlas = false;  // static program data
    icon.OversampleH = 1;
    icon.PixelSnapH = true;
    icon.GlyphMinAdvanceX = px;
    std::snprintf(icon.Name, sizeof icon.Name, "icons %.0fpx", px);
    atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(icons.data()),
                               static_cast<int>(icons.size()), px, &icon, icon_glyph_ranges());
    fonts.push_back(font);
  }
  if (!atlas.Build()) return fail(fmt::format("cannot build the font atlas from {}", file));

  for (char32_t cp : decode_utf8_lossy(kCjkProbeText)) {
    for (const ImFont* font : fonts) {
      if (!font->FindGlyphNoFallback(static_cast<ImWchar>(cp))) {
        return fail(fmt::format("the face \"{}\" of {} has no glyph for U+{:04X} {}",
                                options.cjk_family, file, static_cast<std::uint32_t>(cp),
                                utf8_bytes(cp).view()));
      }
    }
  }
  // The texture is built: the 19 MB of font data are no longer needed.
  atlas.ClearInputData();
  QV_LOG_INFO(kLogTarget, "font atlas {}x{} with {} sizes", atlas.TexWidth, atlas.TexHeight,
              fonts.size());
  return fonts;
}

}  // namespace qv::platform
