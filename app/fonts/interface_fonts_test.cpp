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

}  // namespace
}  // namespace qv::app
