#include "app/fonts/interface_fonts.hpp"

#include <gtest/gtest.h>

#include <set>

namespace qv::app {
namespace {

using Names = std::vector<std::string>;

FontPlan plan_with(std::set<std::string> files) {
  return plan_interface_fonts([&](std::string_view path) { return files.contains(std::string(path)); });
}

TEST(InterfaceFonts, WindowsStyleSystem) {
  const FontPlan plan = plan_with({"C:\\Windows\\Fonts\\msyh.ttc", "C:\\Windows\\Fonts\\msyhbd.ttc"});
  EXPECT_EQ(plan.files.at("cjk"), "C:\\Windows\\Fonts\\msyh.ttc");
  EXPECT_EQ(plan.files.at("login-bold"), "C:\\Windows\\Fonts\\msyhbd.ttc");
  EXPECT_EQ(plan.families.at("zel_script"), (Names{"cjk", "default"}));
  EXPECT_EQ(plan.families.at("zel_song"), (Names{"cjk", "default"}));
  EXPECT_EQ(plan.families.at("proportional"), (Names{"cjk", "default", "phosphor"}));
  EXPECT_EQ(plan.families.at("monospace"), (Names{"cjk", "default", "phosphor"}));
  EXPECT_EQ(plan.families.at("login-heading"), (Names{"login-bold", "cjk", "default", "phosphor"}));
}

TEST(InterfaceFonts, NoCjkFont) {
  const FontPlan plan = plan_with({"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"});
  EXPECT_FALSE(plan.files.contains("cjk"));
  EXPECT_EQ(plan.families.at("proportional"), (Names{"default", "phosphor"}));
  EXPECT_EQ(plan.families.at("login-heading"), (Names{"login-bold", "default", "phosphor"}));
  EXPECT_EQ(plan.families.at("zel_script"), (Names{"default"}));
}

TEST(InterfaceFonts, ScriptAndSongFacesLeadTheirFamilies) {
  const FontPlan plan = plan_with({"/System/Library/Fonts/Supplemental/Songti.ttc",
                                   "/System/Library/Fonts/Supplemental/SnellRoundhand.ttc",
                                   "/System/Library/Fonts/PingFang.ttc", "/System/Library/Fonts/STHeiti Light.ttc"});
  EXPECT_EQ(plan.files.at("cjk"), "/System/Library/Fonts/PingFang.ttc");  // the first candidate wins
  EXPECT_EQ(plan.families.at("zel_script"), (Names{"zel_script_latin", "zel_song_face", "cjk", "default"}));
  EXPECT_EQ(plan.families.at("zel_song"), (Names{"zel_song_face", "cjk", "default"}));
}

// The families the atlas bakes. On a system with only the Noto regular and
// bold collections the script and Song families are the body's fonts before
// the icons; without the bold file the heading's list is the body's, so it
// shares the body's fonts.
TEST(InterfaceFonts, FamiliesForTheAtlas) {
  using platform::FontSource;
  const std::string regular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  const std::string bold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
  const std::string sc(platform::kDefaultCjkFamily);
  const FontSource cjk{FontSource::Kind::File, regular, sc};
  const FontSource heading{FontSource::Kind::File, bold, sc};
  const FontSource built_in{FontSource::Kind::BuiltIn, {}, {}};
  const FontSource icons{FontSource::Kind::Icons, {}, {}};
  using Sources = std::vector<FontSource>;
  auto sources = [](const std::vector<platform::FontFamily>& families, std::string_view name) {
    for (const auto& f : families) {
      if (f.name == name) return f.sources;
    }
    return Sources{};
  };

  const auto both = interface_font_families(plan_with({regular, bold}));
  ASSERT_EQ(both.size(), 5u);
  EXPECT_EQ(both.front().name, "proportional");
  EXPECT_EQ(sources(both, "proportional"), (Sources{cjk, built_in, icons}));
  EXPECT_EQ(sources(both, "monospace"), (Sources{cjk, built_in, icons}));
  EXPECT_EQ(sources(both, "zel_script"), (Sources{cjk, built_in}));
  EXPECT_EQ(sources(both, "zel_song"), (Sources{cjk, built_in}));
  EXPECT_EQ(sources(both, "login-heading"), (Sources{heading, cjk, built_in, icons}));

  const auto no_bold = interface_font_families(plan_with({regular}));
  EXPECT_EQ(sources(no_bold, "login-heading"), sources(no_bold, "proportional"));
  const auto none = interface_font_families(plan_with({}));
  EXPECT_EQ(sources(none, "proportional"), (Sources{built_in, icons}));
  EXPECT_EQ(sources(none, "zel_song"), (Sources{built_in}));

  const std::string song = "/System/Library/Fonts/Supplemental/Songti.ttc";
  const auto mac = interface_font_families(plan_with({song, regular}));
  EXPECT_EQ(sources(mac, "zel_song"), (Sources{{FontSource::Kind::File, song, ""}, cjk, built_in}));
}

}  // namespace
}  // namespace qv::app
