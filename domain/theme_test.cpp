#include "domain/theme.hpp"

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "testing/temp_dir.hpp"

namespace qv::domain {
namespace {

std::string portable(std::string_view colors, std::string_view extra = R"("version":1,)") {
  return fmt::format(R"({{"format":"zeltrix-theme",{}"name":"Mine","colors":{{{}}},"border_width":2}})", extra,
                     colors);
}
constexpr std::string_view kColors =
    R"("background":"#101010","text":"#EEEEEE","accent":"#2563EB","border":"#333333","up":"#00FF00","down":"#FF0000","warning":"#FFAA00")";

TEST(Theme, PresetExportAndHexForms) {
  const std::string violet = export_preset_theme(Theme::preset_theme(ThemePreset::VIOLET));
  EXPECT_EQ(violet,
            "{\n  \"format\": \"zeltrix-theme\",\n  \"version\": 1,\n  \"name\": \"VIOLET\",\n  \"colors\": {\n"
            "    \"background\": \"#080510\",\n    \"text\": \"#F4EEFA\",\n    \"accent\": \"#C484FC\",\n"
            "    \"border\": \"#5C3A80\",\n    \"up\": \"#2EE6A6\",\n    \"down\": \"#FF4F7A\",\n"
            "    \"warning\": \"#F5B942\"\n  },\n  \"border_width\": 1.0\n}");
  EXPECT_EQ(color_to_hex({1, 0, 0, 0.5f}), "#FF000080");
  EXPECT_EQ(color_to_hex({-1, 2, 0.5f, 1}), "#00FF80");
  for (const char* bad : {"#12345", "123456", "#12345G", "#1234567", "#ÄÄ3456", "#1234567890"}) {
    EXPECT_FALSE(parse_hex_color(bad).has_value()) << bad;
  }
  EXPECT_EQ(parse_hex_color("#ff000080").value(), (Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_EQ(color_to_hex(parse_hex_color("#0A0b0C").value()), "#0A0B0C");
}

TEST(Theme, BorderRulesAndNames) {
  Palette p = Theme::preset_theme(ThemePreset::NORD).palette;
  p.border.a = 0.02f;
  const Color mixed = p.effective_border();
  EXPECT_FLOAT_EQ(mixed.r, p.text.r * 0.18f + p.background.r * 0.82f);
  EXPECT_FLOAT_EQ(mixed.a, 1.0f);
  for (auto [width, expected] : {std::pair{0.0f, 1.0f}, {-3.0f, 1.0f}, {0.2f, 0.5f}, {5.0f, 3.0f}, {2.0f, 2.0f}}) {
    p.border_width = width;
    EXPECT_EQ(p.clamped_border_width(), expected) << width;
  }
  const Theme custom = Theme::custom(p);
  EXPECT_EQ(custom.preset, ThemePreset::CUSTOM);
  EXPECT_EQ(custom.palette.border, mixed);
  EXPECT_EQ(theme_export_name(std::string(30, 'x')), std::string(18, 'x'));
  EXPECT_EQ(theme_export_name("   "), "CUSTOM");
  EXPECT_EQ(theme_export_name(" 紫色主题 "), "紫色主题");
  EXPECT_EQ(preset_from_name("dracula"), ThemePreset::RURAR);
  EXPECT_EQ(preset_from_name("Nord"), std::nullopt);
}

TEST(Theme, SavedForms) {
  const SerTheme ocean = SerTheme::from_theme(Theme::preset_theme(ThemePreset::OCEAN));
  EXPECT_EQ(json::write(ocean), "\"ocean\"");
  EXPECT_EQ(json::read<SerTheme>("\"ocean\"").value().into_theme().value(), Theme::preset_theme(ThemePreset::OCEAN));
  // "custom" as a string: the CUSTOM preset with the VIOLET colours.
  auto custom_string = json::read<SerTheme>("\"custom\"").value().into_theme().value();
  EXPECT_EQ(custom_string.preset, ThemePreset::CUSTOM);
  EXPECT_EQ(custom_string.palette, Theme::preset_theme(ThemePreset::VIOLET).palette);
  EXPECT_EQ(json::read<SerTheme>(R"({"name":"custom"})").value().into_theme().error(),
            "Custom theme missing palette data");
  EXPECT_EQ(json::read<SerTheme>("\"sunset\"").value().into_theme().error(), "Invalid theme: sunset");
  const std::string palette_json = json::write(Theme::preset_theme(ThemePreset::PAPER).palette);
  auto ocean_with_palette = json::read<SerTheme>(R"({"name":"ocean","palette":)" + palette_json + "}");
  EXPECT_EQ(ocean_with_palette.value().into_theme().value(), Theme::preset_theme(ThemePreset::OCEAN));

  const UserTheme mine = UserTheme::create("  Mine  ", Theme::custom(Theme::preset_theme(ThemePreset::PAPER).palette));
  const std::string saved = json::write(mine);
  EXPECT_TRUE(saved.starts_with(R"({"name":"Mine","theme":{"name":"custom","palette":{"background":{"r":)")) << saved;
  EXPECT_EQ(json::read<UserTheme>(saved).value(), mine);
}

TEST(Theme, ExportImportRoundTripThroughAFile) {
  qv::testing::TempDir dir;
  Palette p = Theme::preset_theme(ThemePreset::GRAPHITE).palette;
  p.primary.a = 0.5f;
  p.border.a = 0.02f;
  p.border_width = 0.2f;
  const auto path = dir.path() / "mine.json";
  ASSERT_TRUE(atomic_replace(path, export_theme(p, "Mine")));
  auto imported = import_theme(read_file(path, 1 << 20).value());
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(imported->name, "Mine");
  const Palette back = imported->theme.into_theme().value().palette;
  EXPECT_EQ(color_to_hex(back.primary), color_to_hex(p.primary));
  EXPECT_TRUE(color_to_hex(back.primary).ends_with("80"));
  EXPECT_EQ(color_to_hex(back.border), color_to_hex(p.effective_border()));
  EXPECT_EQ(back.border_width, 0.5f);
}

TEST(Theme, ImportForms) {
  auto aliases = import_theme(portable(
      R"("background":"#101010","text":"#EEEEEE","primary":"#2563EB","border":"#333333","success":"#00FF00","danger":"#FF0000","warning":"#FFAA00")"));
  auto plain = import_theme(portable(kColors));
  ASSERT_TRUE(aliases.has_value() && plain.has_value());
  EXPECT_EQ(*aliases, *plain);
  EXPECT_EQ(plain->theme.into_theme().value().palette.border_width, 2.0f);

  auto nord = import_theme("\"nord\"");
  ASSERT_TRUE(nord.has_value());
  EXPECT_EQ(nord->name, "CUSTOM");
  const Theme t = nord->theme.into_theme().value();
  EXPECT_EQ(t.preset, ThemePreset::CUSTOM);
  EXPECT_EQ(t.palette, Theme::preset_theme(ThemePreset::NORD).palette);

  auto no_name = import_theme(R"({"format":"zeltrix-theme","version":1,"colors":{)" + std::string(kColors) + "}}");
  ASSERT_TRUE(no_name.has_value());
  EXPECT_EQ(no_name->name, "CUSTOM");
}

TEST(Theme, ImportMessages) {
  const std::pair<std::string, std::string> cases[] = {
      {"{", "JSON 格式错误：EOF while parsing an object"},
      {portable(kColors, R"("version":2,)"), "不支持的主题版本：2（当前支持 1）"},
      {R"({"format":"other","version":1,"colors":{)" + std::string(kColors) + "}}",
       "不支持的主题格式：other（应为 zeltrix-theme）"},
      {portable(kColors, R"("version":"1",)"), "主题字段错误：invalid type"},
      {portable(kColors, ""), "主题字段错误：missing field `version`"},
      {portable(R"("background":"#101010","warning":"#FFAA00")"), "主题字段错误：missing field `text`"},
      {portable(std::string(kColors) + R"(,"primary":"#000000")"), "主题字段错误：duplicate field `accent`"},
      {portable(R"("background":"#101010","text":"#12345","accent":"#2563EB","border":"#333333","up":"#00FF00","down":"#FF0000","warning":"#FFAA00")"),
       "颜色 text 无效：#12345，请使用 #RRGGBB 或 #RRGGBBAA"},
      {"\"Nord\"", "主题格式错误：Invalid theme: Nord"},
      {R"({"name":"custom"})", "主题格式错误：Custom theme missing palette data"},
      {"42", "主题格式错误：invalid type"},
  };
  for (const auto& [bytes, prefix] : cases) {
    auto r = import_theme(bytes);
    ASSERT_FALSE(r.has_value()) << bytes;
    EXPECT_TRUE(r.error().starts_with(prefix)) << r.error();
  }
}

// The saved records of a theme: the palette's two defaulted keys, the array
// form of the stored theme, and the user theme's default name and checked
// theme value.
TEST(ThemeRecords, ReadingRules) {
  const std::string six = R"("background": [0, 0, 0, 1], "text": [1, 1, 1, 1], "primary": [0.5, 0.5, 1, 1],
                             "success": [0, 1, 0, 1], "danger": [1, 0, 0, 1], "warning": [1, 1, 0, 1])";
  auto palette = json::read<Palette>("{" + six + "}");
  ASSERT_TRUE(palette) << palette.error().to_string();
  EXPECT_EQ(palette->border, (Color{0, 0, 0, 0}));
  EXPECT_EQ(palette->border_width, 1.0f);
  EXPECT_EQ(palette->primary, (Color{0.5f, 0.5f, 1, 1}));
  EXPECT_EQ(json::read<Palette>(R"({"background": [0, 0, 0, 1]})").error().message, "missing field `text`");
  EXPECT_EQ(json::read<Palette>("[[0, 0, 0, 1]]").error().message,
            "invalid length 1, expected struct Palette with 8 elements");
  EXPECT_EQ(json::read<Color>("[1, 0.5, 0]").error().message, "invalid length 3, expected struct Color with 4 elements");

  auto nord = json::read<SerTheme>(R"({"name": "nord", "palette": null})");
  ASSERT_TRUE(nord);
  EXPECT_FALSE(nord->palette);
  EXPECT_TRUE(json::read<SerTheme>(R"(["custom", null])"));
  EXPECT_EQ(json::read<SerTheme>(R"(["nord"])").error().message,
            "invalid length 1, expected struct SerTheme with 2 elements");
  EXPECT_EQ(json::read<SerTheme>(R"({"palette": null})").error().message, "missing field `name`");

  auto user = json::read<UserTheme>(R"({"theme": "nord"})");
  ASSERT_TRUE(user) << user.error().to_string();
  EXPECT_EQ(user->name, "CUSTOM");
  EXPECT_EQ(user->theme.into_theme().value(), Theme::preset_theme(ThemePreset::NORD));
  EXPECT_EQ(json::read<UserTheme>(R"({"name": "x"})").error().message, "missing field `theme`");
  EXPECT_EQ(json::read<UserTheme>(R"({"theme": "sunset"})").error().message, "Invalid theme: sunset");
  EXPECT_EQ(json::read<UserTheme>(R"({"theme": {"name": "custom"}})").error().message,
            "Custom theme missing palette data");
  EXPECT_EQ(json::read<UserTheme>(R"(["x"])").error().message,
            "invalid length 1, expected struct UserTheme with 2 elements");
  // The theme value is read from its parsed form: the last of a repeated key.
  auto repeated = json::read<UserTheme>(R"({"theme": {"name": "sunset", "name": "paper"}})");
  ASSERT_TRUE(repeated) << repeated.error().to_string();
  EXPECT_EQ(repeated->theme.name, "paper");
}

}  // namespace
}  // namespace qv::domain
