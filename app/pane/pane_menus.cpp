#include "app/pane/pane_menus.hpp"

#include "app/pane/pane_kinds.hpp"

#include <imgui.h>

#include <fmt/format.h>

#include <string>

namespace qv::app {
namespace {

using domain::Axis;

constexpr std::array<SplitPlacement, 4> kSplit{{{"右侧", Axis::Vertical, false},
                                                {"左侧", Axis::Vertical, true},
                                                {"下方", Axis::Horizontal, false},
                                                {"上方", Axis::Horizontal, true}}};
constexpr std::array<SplitPlacement, 4> kAdd{{{"在右侧", Axis::Vertical, false},
                                              {"在左侧", Axis::Vertical, true},
                                              {"在下方", Axis::Horizontal, false},
                                              {"在上方", Axis::Horizontal, true}}};

// Icon glyphs of the icon font, as UTF-8.
constexpr const char* kGlyphRestore = "\xee\x82\x9e";   // U+E09E
constexpr const char* kGlyphMaximize = "\xee\x82\xa6";  // U+E0A6
constexpr const char* kGlyphAdd = "\xee\x8f\x94";       // U+E3D4
constexpr const char* kGlyphSplit = "\xee\xa1\xb0";     // U+E870
constexpr const char* kGlyphReplace = "\xee\xa0\xbc";   // U+E83C
constexpr const char* kGlyphClose = "\xee\x93\xb6";     // U+E4F6

bool menu_item(std::string_view label) { return ImGui::MenuItem(std::string(label).c_str()); }

std::string with_glyph(const char* glyph, std::string_view text) { return fmt::format("{}  {}", glyph, text); }

}  // namespace

const std::array<SplitPlacement, 4>& pane_split_placements() { return kSplit; }
const std::array<SplitPlacement, 4>& add_pane_placements() { return kAdd; }

renderer::PaneAction split_action(const domain::PanePath& path, const SplitPlacement& p, domain::ContentKind kind) {
  return renderer::SplitPane{path, p.axis, p.new_first, kind};
}

void pane_header_menu(const domain::PanePath& path, domain::ContentKind kind, bool closable, bool maximized,
                      std::vector<renderer::PaneAction>& actions) {
  ImGui::Dummy(ImVec2(190.0f, 0.0f));
  ImGui::TextDisabled("窗格");
  if (menu_item(maximized ? with_glyph(kGlyphRestore, "还原窗格") : with_glyph(kGlyphMaximize, "最大化窗格"))) {
    actions.push_back(renderer::ToggleMaximize{path});
  }
  ImGui::Separator();
  if (ImGui::BeginMenu(with_glyph(kGlyphAdd, "添加窗格").c_str())) {
    add_pane_menu(path, actions);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu(with_glyph(kGlyphSplit, "拆分").c_str())) {
    for (const SplitPlacement& p : kSplit) {
      if (menu_item(p.label)) actions.push_back(split_action(path, p, kind));
    }
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu(with_glyph(kGlyphReplace, "更换组件").c_str())) {
    for (domain::ContentKind offered : pane_catalogue()) {
      if (offered == kind) continue;
      if (menu_item(pane_kind_row(offered).label)) actions.push_back(renderer::ReplacePane{path, offered});
    }
    ImGui::EndMenu();
  }
  ImGui::Separator();
  if (kind == domain::ContentKind::TimeAndSales && menu_item("刷新成交")) actions.push_back(renderer::RefreshPane{path});
  const bool book = kind == domain::ContentKind::Ladder || kind == domain::ContentKind::OrderBook ||
                    kind == domain::ContentKind::OrderBookChanges;
  if (book && menu_item("刷新盘口")) actions.push_back(renderer::RefreshPane{path});
  if (closable && menu_item(with_glyph(kGlyphClose, "关闭窗格"))) actions.push_back(renderer::ClosePane{path});
}

void add_pane_menu(const domain::PanePath& path, std::vector<renderer::PaneAction>& actions) {
  ImGui::Dummy(ImVec2(168.0f, 0.0f));
  ImGui::TextUnformatted("添加窗格");
  ImGui::Separator();
  for (domain::ContentKind kind : pane_catalogue()) {
    if (!ImGui::BeginMenu(std::string(pane_kind_row(kind).label).c_str())) continue;
    for (const SplitPlacement& p : kAdd) {
      if (menu_item(p.label)) actions.push_back(split_action(path, p, kind));
    }
    if (menu_item("替换此窗格")) actions.push_back(renderer::ReplacePane{path, kind});
    ImGui::EndMenu();
  }
}

}  // namespace qv::app
