// Which font files the interface uses: the first readable candidate of each
// role, and the families built from them (the first font in a family that
// has a glyph draws it).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.hpp"

namespace qv::app {

std::span<const std::string_view> cjk_font_candidates();
std::span<const std::string_view> script_font_candidates();
std::span<const std::string_view> song_font_candidates();
std::span<const std::string_view> bold_cjk_font_candidates();

struct FontPlan {
  // Font name → file: "cjk", "zel_script_latin", "zel_song_face", "login-bold"
  // when found; the icon font "phosphor" is built in.
  std::map<std::string, std::string> files;
  // Family → font names in fallback order: "proportional", "monospace",
  // "zel_script", "zel_song", "login-heading". "default" stands for the
  // toolkit's own font.
  std::map<std::string, std::vector<std::string>> families;
};

// `readable` tells whether a candidate file can be read whole.
FontPlan plan_interface_fonts(const std::function<bool(std::string_view)>& readable);
// With the files of this system.
FontPlan plan_interface_fonts();

// The plan's families as the atlas bakes them, body first: "proportional",
// "monospace", "zel_script", "zel_song", "login-heading". The CJK faces (regular
// and bold) are taken by the body face's family name from their files, the
// script and Song faces are the first face of theirs; "default" is ImGui's
// own font and "phosphor" the embedded icons.
std::vector<platform::FontFamily> interface_font_families(const FontPlan& plan);

}  // namespace qv::app
