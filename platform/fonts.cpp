#include "platform/fonts.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/icon_font.hpp"

#include <stb_truetype.h>

#include <algorithm>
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

constexpr std::string_view kLogTarget = log_target::kPlatformFonts;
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

const std::vector<ImFont*>* BakedFonts::find(std::string_view family) const {
  for (const auto& [name, fonts] : families) {
    if (name == family) return &fonts;
  }
  return nullptr;
}

ImFont* BakedFonts::font(std::string_view family, std::size_t size_index) const {
  const std::vector<ImFont*>* fonts = find(family);
  return fonts != nullptr && size_index < fonts->size() ? (*fonts)[size_index] : nullptr;
}

std::vector<FontFamily> default_font_families(const FontOptions& options) {
  return {FontFamily{"proportional",
                     {FontSource{FontSource::Kind::File, options.cjk_file, options.cjk_family},
                      FontSource{FontSource::Kind::Icons, {}, {}}}}};
}

namespace {

// A font file read once; its bytes pass to the atlas with its first font.
struct LoadedFontFile {
  FontBuffer buffer;
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

struct ResolvedSource {
  const FontSource* source = nullptr;
  LoadedFontFile* file = nullptr;
  int face = 0;
};

// ImGui copies font bytes it does not own for every font added. The bytes are
// handed over as owned instead, and only the first font of a file keeps the
// ownership, so one copy of each file serves every size and family; the
// embedded icon font is never the atlas's to free.
void share_font_bytes(ImFontAtlas& atlas, bool owner) {
  atlas.ConfigData.back().FontDataOwnedByAtlas = owner;
}

ImFont* add_source(ImFontAtlas& atlas, ResolvedSource& resolved, float px, bool merge) {
  const FontSource& source = *resolved.source;
  ImFontConfig config;
  config.MergeMode = merge;
  // CJK glyphs are many: one horizontal sample keeps the atlas small, and
  // snapping keeps them sharp.
  config.OversampleH = 1;
  config.PixelSnapH = true;
  switch (source.kind) {
    case FontSource::Kind::BuiltIn:
      config.SizePixels = px;
      return atlas.AddFontDefault(&config);
    case FontSource::Kind::Icons: {
      std::span<const std::uint8_t> icons = icon_font_bytes();
      config.GlyphMinAdvanceX = px;
      std::snprintf(config.Name, sizeof config.Name, "icons %.0fpx", px);
      ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(icons.data()),
                                                static_cast<int>(icons.size()), px, &config,
                                                icon_glyph_ranges());
      share_font_bytes(atlas, false);  // static program data
      return font;
    }
    case FontSource::Kind::File: {
      LoadedFontFile& file = *resolved.file;
      const bool owner = file.buffer != nullptr;
      config.FontNo = resolved.face;
      std::snprintf(config.Name, sizeof config.Name, "%.24s %.0fpx",
                    source.file.filename().string().c_str(), px);
      ImFont* font = atlas.AddFontFromMemoryTTF(file.data, static_cast<int>(file.size), px, &config,
                                                ui_text_glyph_ranges());
      share_font_bytes(atlas, owner);
      if (owner) static_cast<void>(file.buffer.release());  // the atlas frees it now
      return font;
    }
  }
  return nullptr;
}

}  // namespace

std::expected<BakedFonts, DisplayError> bake_font_families(ImFontAtlas& atlas,
                                                           std::span<const float> pixel_sizes,
                                                           std::span<const FontFamily> families) {
  if (atlas.Locked) return std::unexpected(DisplayError{"the font atlas is in use by a frame"});
  if (pixel_sizes.empty()) return std::unexpected(DisplayError{"no font sizes requested"});
  if (families.empty()) return std::unexpected(DisplayError{"no font families requested"});
  for (float px : pixel_sizes) {
    if (!(px >= kMinPixelSize && px <= kMaxPixelSize)) {
      return std::unexpected(DisplayError{
          fmt::format("font size {} is outside {}..{} pixels", px, kMinPixelSize, kMaxPixelSize)});
    }
  }
  for (const FontFamily& family : families) {
    if (family.sources.empty())
      return std::unexpected(DisplayError{fmt::format("font family \"{}\" has no fonts", family.name)});
  }

  // Every file once, and the face of each file source.
  std::vector<std::pair<std::filesystem::path, std::unique_ptr<LoadedFontFile>>> files;
  std::vector<std::vector<ResolvedSource>> resolved(families.size());
  for (std::size_t f = 0; f < families.size(); ++f) {
    for (const FontSource& source : families[f].sources) {
      ResolvedSource r{&source, nullptr, 0};
      if (source.kind == FontSource::Kind::File) {
        auto known = std::find_if(files.begin(), files.end(),
                                  [&](const auto& entry) { return entry.first == source.file; });
        if (known == files.end()) {
          auto loaded = std::make_unique<LoadedFontFile>();
          auto buffer = read_font_file(source.file, loaded->size);
          if (!buffer) return std::unexpected(buffer.error());
          loaded->buffer = std::move(*buffer);
          loaded->data = loaded->buffer.get();
          files.emplace_back(source.file, std::move(loaded));
          known = std::prev(files.end());
        }
        r.file = known->second.get();
        if (!source.face_family.empty()) {
          auto face = find_font_face({r.file->data, r.file->size}, source.face_family);
          if (!face) {
            return std::unexpected(
                DisplayError{fmt::format("{}: {}", source.file.string(), face.error().message)});
          }
          r.face = *face;
        }
      }
      resolved[f].push_back(r);
    }
  }

  atlas.Clear();
  auto fail = [&atlas](std::string message) {
    atlas.Clear();
    return std::unexpected(DisplayError{std::move(message)});
  };
  BakedFonts baked;
  for (std::size_t f = 0; f < families.size(); ++f) {
    const FontFamily& family = families[f];
    std::vector<ImFont*> fonts;
    for (std::size_t g = 0; g < f; ++g) {
      if (families[g].sources == family.sources) fonts = baked.families[g].second;
    }
    if (fonts.empty()) {
      for (float px : pixel_sizes) {
        ImFont* font = nullptr;
        for (std::size_t i = 0; i < resolved[f].size(); ++i) {
          ImFont* added = add_source(atlas, resolved[f][i], px, i > 0);
          if (i == 0) font = added;
        }
        if (font == nullptr) return fail(fmt::format("cannot add the font family \"{}\" at {} pixels", family.name, px));
        fonts.push_back(font);
      }
    }
    baked.families.emplace_back(family.name, std::move(fonts));
  }
  if (!atlas.Build()) return fail("cannot build the font atlas");

  for (std::size_t f = 0; f < families.size(); ++f) {
    const auto text = std::find_if(families[f].sources.begin(), families[f].sources.end(),
                                   [](const FontSource& s) { return s.kind == FontSource::Kind::File; });
    if (text == families[f].sources.end()) continue;
    for (char32_t cp : decode_utf8_lossy(kCjkProbeText)) {
      for (const ImFont* font : baked.families[f].second) {
        if (!font->FindGlyphNoFallback(static_cast<ImWchar>(cp))) {
          return fail(fmt::format("the face \"{}\" of {} has no glyph for U+{:04X} {}", text->face_family,
                                  text->file.string(), static_cast<std::uint32_t>(cp), utf8_bytes(cp).view()));
        }
      }
    }
  }
  // The texture is built: the font files' bytes are no longer needed.
  atlas.ClearInputData();
  QV_LOG_INFO(kLogTarget, "font atlas {}x{}: {} families at {} sizes", atlas.TexWidth, atlas.TexHeight,
              families.size(), pixel_sizes.size());
  return baked;
}

std::expected<std::vector<ImFont*>, DisplayError> build_ui_fonts(ImFontAtlas& atlas,
                                                                 std::span<const float> pixel_sizes,
                                                                 const FontOptions& options) {
  auto baked = bake_font_families(atlas, pixel_sizes, default_font_families(options));
  if (!baked) return std::unexpected(baked.error());
  return baked->body();
}

}  // namespace qv::platform
