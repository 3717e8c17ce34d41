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

}  // namespace qv::app
