#include "platform/fonts.hpp"

#include "platform/icon_font.hpp"
#include "testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace qv::platform {
namespace {

std::string code(char32_t cp) { return fmt::format("U+{:04X}", static_cast<std::uint32_t>(cp)); }

constexpr char32_t kHu = U'沪';  // used by our UI texts, missing from ImGui's common set
const char32_t kNamedIcons[] = {icons::kBell,    icons::kChartLine, icons::kCheck,
                                icons::kGear,    icons::kLightning, icons::kMagnifyingGlass,
                                icons::kWarning, icons::kX};

bool in_ranges(const ImWchar* ranges, char32_t cp) {
  for (; ranges[0]; ranges += 2) {
    if (cp >= ranges[0] && cp <= ranges[1]) return true;
  }
  return false;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(GlyphRanges, SourceCodePointsComeFromOurSources) {
  std::span<const char32_t> cps = source_code_points();
  ASSERT_FALSE(cps.empty());
  EXPECT_TRUE(std::is_sorted(cps.begin(), cps.end()));
  EXPECT_EQ(std::adjacent_find(cps.begin(), cps.end()), cps.end());
  EXPECT_GE(cps.front(), 0x80u);
  // fonts.hpp holds the probe text, so its characters must have been found.
  for (char32_t cp : decode_utf8_lossy(kCjkProbeText)) {
    if (cp >= 0x80) {
      EXPECT_TRUE(std::binary_search(cps.begin(), cps.end(), cp)) << code(cp);
    }
  }
}

TEST(GlyphRanges, TextRangesAddBmpCharactersOnly) {
  ImFontAtlas atlas;
  const ImWchar* common = atlas.GetGlyphRangesChineseSimplifiedCommon();
  ASSERT_FALSE(in_ranges(common, kHu)) << "premise: ImGui's common set lacks 沪";

  // 0x16CAA would become 沪 if cut to 16 bits; PUA belongs to the icons.
  std::vector<ImWchar> none = text_glyph_ranges(std::vector<char32_t>{0x16CAA, 0xE154, 0xF8FF, 0});
  std::vector<ImWchar> with = text_glyph_ranges(std::vector<char32_t>{kHu, U'€', 0xFFFF});
  for (const auto* ranges : {&none, &with}) {
    ASSERT_FALSE(ranges->empty());
    EXPECT_EQ(ranges->back(), 0);
    ASSERT_EQ(ranges->size() % 2, 1u);
    for (std::size_t i = 0; i + 1 < ranges->size(); i += 2) {
      EXPECT_LE((*ranges)[i], (*ranges)[i + 1]);
      if (i >= 2) {
        EXPECT_GT((*ranges)[i], (*ranges)[i - 1]);
      }
    }
    EXPECT_FALSE(in_ranges(ranges->data(), 0xE154));
    EXPECT_FALSE(in_ranges(ranges->data(), 0xF8FF));
  }
  EXPECT_FALSE(in_ranges(none.data(), kHu));
  EXPECT_TRUE(in_ranges(with.data(), kHu));
  EXPECT_TRUE(in_ranges(with.data(), U'€'));
  EXPECT_TRUE(in_ranges(with.data(), 0xFFFF));
  for (const ImWchar* r = common; r[0]; r += 2) {
    for (char32_t cp = r[0]; cp <= r[1]; ++cp) ASSERT_TRUE(in_ranges(with.data(), cp)) << code(cp);
  }
}

TEST(GlyphRanges, ProgramRangesCoverOurTextsAndIconsCoverThePrivateUseArea) {
  const ImWchar* text = ui_text_glyph_ranges();
  for (char32_t cp : decode_utf8_lossy(kCjkProbeText)) EXPECT_TRUE(in_ranges(text, cp)) << code(cp);
  EXPECT_FALSE(in_ranges(text, kPrivateUseFirst));

  const ImWchar* icon = icon_glyph_ranges();
  EXPECT_EQ(icon[0], kPrivateUseFirst);
  EXPECT_EQ(icon[1], kPrivateUseLast);
  EXPECT_EQ(icon[2], 0);
  EXPECT_FALSE(is_private_use(kPrivateUseFirst - 1));
  EXPECT_FALSE(is_private_use(kPrivateUseLast + 1));

  // The named icons exist in the embedded font, inside the ranges we bake.
  stbtt_fontinfo info;
  auto bytes = icon_font_bytes();
  ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)));
  for (char32_t icon_cp : kNamedIcons) {
    EXPECT_TRUE(is_private_use(icon_cp)) << code(icon_cp);
    EXPECT_NE(stbtt_FindGlyphIndex(&info, static_cast<int>(icon_cp)), 0) << code(icon_cp);
  }
  EXPECT_EQ(icon_text(icons::kChartLine).view(), "\xEE\x85\x94");
}

TEST(FontFace, FindsFacesByFamilyName) {
  std::vector<std::uint8_t> ttc = read_bytes(std::filesystem::path(kDefaultCjkFontFile));
  ASSERT_FALSE(ttc.empty()) << "fonts-noto-cjk is not installed";
  auto sc = find_font_face(ttc, "Noto Sans CJK SC");
  auto jp = find_font_face(ttc, "Noto Sans CJK JP");
  auto mono_sc = find_font_face(ttc, "Noto Sans Mono CJK SC");
  ASSERT_TRUE(sc && jp && mono_sc);
  EXPECT_NE(*sc, *jp);
  EXPECT_NE(*sc, *mono_sc);

  auto missing = find_font_face(ttc, "Noto Sans CJK XX");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("no face named \"Noto Sans CJK XX\""), std::string::npos);
  EXPECT_NE(missing.error().message.find("Noto Sans CJK SC"), std::string::npos);

  EXPECT_EQ(find_font_face(icon_font_bytes(), "Phosphor"), 0);
}

TEST(FontFace, RejectsDamagedFilesWithoutReadingPastThem) {
  std::vector<std::uint8_t> ttc = read_bytes(std::filesystem::path(kDefaultCjkFontFile));
  ASSERT_GT(ttc.size(), 4096u);
  std::vector<std::uint8_t> huge_count(ttc.begin(), ttc.begin() + 64);
  huge_count[8] = 0x7F;  // face count far beyond the file
  std::vector<std::uint8_t> text(100, 'x');
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", text},
      {"collection header only", {ttc.begin(), ttc.begin() + 12}},
      {"collection cut after the face offsets", {ttc.begin(), ttc.begin() + 64}},
      {"collection cut inside the tables", {ttc.begin(), ttc.begin() + 4096}},
      {"collection with a bogus face count", huge_count},
  };
  for (const Case& c : cases) {
    // Exactly sized copies, so that AddressSanitizer sees any read past them.
    auto heap = std::make_unique<std::uint8_t[]>(c.bytes.size() + 1);
    std::copy(c.bytes.begin(), c.bytes.end(), heap.get());
    EXPECT_FALSE(find_font_face({heap.get(), c.bytes.size()}, "Noto Sans CJK SC")) << c.name;
  }
}

TEST(UiFonts, BuildsEverySizeWithTextIconsAndOurCharacters) {
  ImFontAtlas atlas;
  const float sizes[] = {16.0f, 24.0f};
  auto fonts = build_ui_fonts(atlas, sizes);
  ASSERT_TRUE(fonts) << fonts.error().message;
  ASSERT_EQ(fonts->size(), 2u);
  EXPECT_TRUE(atlas.IsBuilt());
  EXPECT_TRUE(atlas.ConfigData.empty()) << "input data (19 MB) should be freed";
  for (std::size_t i = 0; i < 2; ++i) {
    const ImFont* font = (*fonts)[i];
    EXPECT_EQ(font->FontSize, sizes[i]);
    for (char32_t cp : {char32_t{'A'}, char32_t{U'订'}, kHu, char32_t{U'深'}}) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr) << code(cp);
    }
    for (char32_t icon_cp : kNamedIcons) {
      const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(icon_cp));
      ASSERT_NE(glyph, nullptr) << code(icon_cp);
      EXPECT_GE(glyph->AdvanceX, sizes[i]);
    }
    // Not in any range we bake.
    EXPECT_EQ(font->FindGlyphNoFallback(static_cast<ImWchar>(U'龘')), nullptr);
  }
}

TEST(UiFonts, FailuresAreErrorValuesAndLeaveTheAtlasEmpty) {
  qv::testing::TempDir dir;
  const auto not_a_font = dir.path() / "notes.ttf";
  std::ofstream(not_a_font) << "not a font at all, only some text for the test";
  const auto icons_only = dir.path() / "icons.ttf";
  write_bytes(icons_only, icon_font_bytes());

  const float good[] = {16.0f};
  const float zero[] = {0.0f};
  const float nan[] = {std::numeric_limits<float>::quiet_NaN()};
  const float huge[] = {1000.0f};
  struct Case {
    const char* name;
    FontOptions options;
    std::span<const float> sizes;
    const char* message_part;
  };
  const Case cases[] = {
      {"missing file",
       {dir.path() / "absent.ttc", "Noto Sans CJK SC"},
       good,
       "absent.ttc not found"},
      {"not a font", {not_a_font, "Noto Sans CJK SC"}, good, "not a TrueType or OpenType font"},
      {"wrong family",
       {std::filesystem::path(kDefaultCjkFontFile), "Noto Serif CJK SC"},
       good,
       "no face named \"Noto Serif CJK SC\""},
      {"face without Chinese", {icons_only, "Phosphor"}, good, "has no glyph for U+8BA2"},
      {"no sizes", {}, {}, "no font sizes"},
      {"zero size", {}, zero, "outside"},
      {"NaN size", {}, nan, "outside"},
      {"huge size", {}, huge, "outside"},
  };
  for (const Case& c : cases) {
    ImFontAtlas atlas;
    atlas.AddFontDefault();
    auto fonts = build_ui_fonts(atlas, c.sizes, c.options);
    ASSERT_FALSE(fonts) << c.name;
    EXPECT_NE(fonts.error().message.find(c.message_part), std::string::npos)
        << c.name << ": " << fonts.error().message;
  }
  // ImGui locks the atlas during a frame.
  ImFontAtlas locked;
  locked.Locked = true;
  auto during_frame = build_ui_fonts(locked, good);
  locked.Locked = false;
  ASSERT_FALSE(during_frame);
  EXPECT_EQ(during_frame.error().message, "the font atlas is in use by a frame");

  // A failure after the atlas was cleared leaves it empty, not half built.
  ImFontAtlas atlas;
  atlas.AddFontDefault();
  ASSERT_FALSE(build_ui_fonts(atlas, good, {icons_only, "Phosphor"}));
  EXPECT_TRUE(atlas.Fonts.empty());
  EXPECT_TRUE(atlas.ConfigData.empty());
}

constexpr std::string_view kBoldCjkFile = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

// The ink of a glyph in the baked atlas: the sum of its alpha values.
long glyph_ink(ImFontAtlas& atlas, const ImFont& font, char32_t cp) {
  const ImFontGlyph* glyph = font.FindGlyphNoFallback(static_cast<ImWchar>(cp));
  if (glyph == nullptr) return -1;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  long ink = 0;
  const int x0 = static_cast<int>(glyph->U0 * static_cast<float>(width) + 0.5f);
  const int x1 = static_cast<int>(glyph->U1 * static_cast<float>(width) + 0.5f);
  const int y0 = static_cast<int>(glyph->V0 * static_cast<float>(height) + 0.5f);
  const int y1 = static_cast<int>(glyph->V1 * static_cast<float>(height) + 0.5f);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ink += pixels[y * width + x];
  }
  return ink;
}

// Named families next to the body: equal font lists share their ImFonts, a
// bold face draws before the regular one it falls back to, and a family
// without a font file (no CJK face on the system) still gets the built-in
// font and the icons.
TEST(UiFonts, NamedFamiliesAreBakedAndEqualListsShare) {
  const FontSource regular{FontSource::Kind::File, std::filesystem::path(kDefaultCjkFontFile),
                           std::string(kDefaultCjkFamily)};
  const FontSource bold{FontSource::Kind::File, std::filesystem::path(kBoldCjkFile),
                        std::string(kDefaultCjkFamily)};
  const FontSource built_in{FontSource::Kind::BuiltIn, {}, {}};
  const FontSource icons{FontSource::Kind::Icons, {}, {}};
  const FontFamily families[] = {
      {"proportional", {regular, built_in, icons}},
      {"monospace", {regular, built_in, icons}},
      {"zel_script", {regular, built_in}},
      {"zel_song", {regular, built_in}},
      {"login-heading", {bold, regular, built_in, icons}},
      {"no-cjk", {built_in, icons}},
  };
  ImFontAtlas atlas;
  const float sizes[] = {14.0f, 20.0f};
  auto baked = bake_font_families(atlas, sizes, families);
  ASSERT_TRUE(baked) << baked.error().message;
  ASSERT_EQ(baked->families.size(), 6u);
  EXPECT_TRUE(atlas.ConfigData.empty()) << "input data should be freed";
  EXPECT_EQ(baked->find("absent"), nullptr);
  EXPECT_EQ(baked->font("proportional", 2), nullptr);
  EXPECT_EQ(&baked->body(), baked->find("proportional"));

  for (std::size_t i = 0; i < 2; ++i) {
    ImFont* body = baked->font("proportional", i);
    ImFont* script = baked->font("zel_script", i);
    ImFont* heading = baked->font("login-heading", i);
    ImFont* plain = baked->font("no-cjk", i);
    EXPECT_EQ(baked->font("monospace", i), body);
    EXPECT_EQ(baked->font("zel_song", i), script);
    EXPECT_NE(script, body);
    EXPECT_NE(heading, body);
    for (ImFont* font : {body, script, heading, plain}) EXPECT_EQ(font->FontSize, sizes[i]);
    for (ImFont* font : {body, script, heading}) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(kHu)), nullptr);
    }
    EXPECT_NE(heading->FindGlyphNoFallback(static_cast<ImWchar>(icons::kGear)), nullptr);
    EXPECT_EQ(script->FindGlyphNoFallback(static_cast<ImWchar>(icons::kGear)), nullptr)
        << "the script and Song families have no icons";
    EXPECT_NE(plain->FindGlyphNoFallback(static_cast<ImWchar>('A')), nullptr);
    EXPECT_NE(plain->FindGlyphNoFallback(static_cast<ImWchar>(icons::kGear)), nullptr);
    EXPECT_EQ(plain->FindGlyphNoFallback(static_cast<ImWchar>(U'订')), nullptr);
    // The bold face draws the heading's glyphs: more ink than the regular one.
    for (char32_t cp : {char32_t{U'登'}, char32_t{U'录'}}) {
      EXPECT_GT(glyph_ink(atlas, *heading, cp), glyph_ink(atlas, *body, cp) * 11 / 10) << code(cp);
    }
  }
}

TEST(UiFonts, FamilyFailuresAreErrorValues) {
  const FontSource icons{FontSource::Kind::Icons, {}, {}};
  const FontSource missing{FontSource::Kind::File, "/nonexistent/bold.ttc", std::string(kDefaultCjkFamily)};
  const float sizes[] = {14.0f};
  struct Case {
    const char* name;
    std::vector<FontFamily> families;
    const char* message_part;
  };
  const Case cases[] = {
      {"no families", {}, "no font families"},
      {"family without fonts", {{"body", {icons}}, {"empty", {}}}, "\"empty\" has no fonts"},
      {"missing file of a named family", {{"body", {icons}}, {"login-heading", {missing, icons}}}, "bold.ttc not found"},
  };
  for (const Case& c : cases) {
    ImFontAtlas atlas;
    atlas.AddFontDefault();
    auto baked = bake_font_families(atlas, sizes, c.families);
    ASSERT_FALSE(baked) << c.name;
    EXPECT_NE(baked.error().message.find(c.message_part), std::string::npos) << c.name << ": " << baked.error().message;
  }
}

}  // namespace
}  // namespace qv::platform
