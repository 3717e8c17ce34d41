#include "app/fonts/interface_fonts.hpp"

#include <array>
#include <fstream>

namespace qv::app {
namespace {

constexpr std::array<std::string_view, 18> kCjk{
    "/System/Library/Fonts/PingFang.ttc",
    "/System/Library/Fonts/STHeiti Light.ttc",
    "/System/Library/Fonts/Supplemental/Arial Unicode.ttf",
    "/System/Library/Fonts/LanguageSupport/PingFang.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
    "C:\\Windows\\Fonts\\msyh.ttc",
    "C:\\Windows\\Fonts\\msyh.ttf",
    "C:\\Windows\\Fonts\\msyhbd.ttc",
    "C:\\Windows\\Fonts\\simhei.ttf",
    "C:\\Windows\\Fonts\\simsun.ttc",
    "C:\\Windows\\Fonts\\Deng.ttf",
    "/system/fonts/NotoSansCJK-Regular.ttc",
    "/system/fonts/NotoSansSC-Regular.otf",
    "/system/fonts/NotoSansCJKsc-Regular.otf",
    "/system/fonts/DroidSansFallback.ttf",
    "/System/Library/PrivateFrameworks/FontServices.framework/Versions/A/Resources/Reserved/PingFangUI.ttc",
    "/System/Library/Fonts/Hiragino Sans GB.ttc"};
constexpr std::array<std::string_view, 4> kScript{
    "/System/Library/Fonts/Supplemental/SnellRoundhand.ttc", "/System/Library/Fonts/Supplemental/Brush Script.ttf",
    "/System/Library/Fonts/Supplemental/Bradley Hand Bold.ttf", "/System/Library/Fonts/Supplemental/Apple Chancery.ttf"};
constexpr std::array<std::string_view, 3> kSong{"/System/Library/Fonts/Supplemental/Songti.ttc",
                                                "/System/Library/Fonts/STHeiti Light.ttc",
                                                "/System/Library/Fonts/Hiragino Sans GB.ttc"};
constexpr std::array<std::string_view, 4> kBold{
    "/System/Library/Fonts/STHeiti Medium.ttc", "C:\\Windows\\Fonts\\msyhbd.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", "/system/fonts/NotoSansCJK-Bold.ttc"};

std::optional<std::string> first_readable(std::span<const std::string_view> candidates,
                                          const std::function<bool(std::string_view)>& readable) {
  for (std::string_view path : candidates) {
    if (readable(path)) return std::string(path);
  }
  return std::nullopt;
}

}  // namespace

std::span<const std::string_view> cjk_font_candidates() { return kCjk; }
std::span<const std::string_view> script_font_candidates() { return kScript; }
std::span<const std::string_view> song_font_candidates() { return kSong; }
std::span<const std::string_view> bold_cjk_font_candidates() { return kBold; }

FontPlan plan_interface_fonts(const std::function<bool(std::string_view)>& readable) {
  FontPlan plan;
  auto& proportional = plan.families["proportional"] = {"default"};
  auto& monospace = plan.families["monospace"] = {"default"};
  if (auto file = first_readable(kCjk, readable)) {
    plan.files["cjk"] = *file;
    proportional.insert(proportional.begin(), "cjk");
    monospace.insert(monospace.begin(), "cjk");
  }
  const std::vector<std::string> base = proportional;
  std::vector<std::string> script;
  std::vector<std::string> song;
  if (auto file = first_readable(kScript, readable)) {
    plan.files["zel_script_latin"] = *file;
    script.push_back("zel_script_latin");
  }
  if (auto file = first_readable(kSong, readable)) {
    plan.files["zel_song_face"] = *file;
    script.push_back("zel_song_face");
    song.push_back("zel_song_face");
  }
  script.insert(script.end(), base.begin(), base.end());
  song.insert(song.end(), base.begin(), base.end());
  plan.families["zel_script"] = std::move(script);
  plan.families["zel_song"] = std::move(song);
  proportional.push_back("phosphor");
  monospace.push_back("phosphor");
  std::vector<std::string> heading;
  if (auto file = first_readable(kBold, readable)) {
    plan.files["login-bold"] = *file;
    heading.push_back("login-bold");
  }
  heading.insert(heading.end(), proportional.begin(), proportional.end());
  plan.families["login-heading"] = std::move(heading);
  return plan;
}

std::vector<platform::FontFamily> interface_font_families(const FontPlan& plan) {
  using Kind = platform::FontSource::Kind;
  auto source = [&](const std::string& name) -> platform::FontSource {
    if (name == "default") return {Kind::BuiltIn, {}, {}};
    if (name == "phosphor") return {Kind::Icons, {}, {}};
    const bool cjk_face = name == "cjk" || name == "login-bold";
    return {Kind::File, plan.files.at(name), cjk_face ? std::string(platform::kDefaultCjkFamily) : std::string()};
  };
  std::vector<platform::FontFamily> families;
  for (const char* name : {"proportional", "monospace", "zel_script", "zel_song", "login-heading"}) {
    auto it = plan.families.find(name);
    if (it == plan.families.end()) continue;
    platform::FontFamily family{name, {}};
    for (const std::string& font : it->second) family.sources.push_back(source(font));
    families.push_back(std::move(family));
  }
  return families;
}

FontPlan plan_interface_fonts() {
  return plan_interface_fonts([](std::string_view path) {
    std::ifstream in{std::string(path), std::ios::binary};
    return in.good() && in.peek() != std::ifstream::traits_type::eof();
  });
}

}  // namespace qv::app
