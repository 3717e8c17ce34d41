#include "renderer/option_list.hpp"

#include <array>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

namespace qv::renderer {
namespace {

constexpr std::array<OptionItem, 2> kDataMode{{
    {0, "K线均摊", "把每根 K 的成交量均摊到 high–low"},
    {1, "足迹格子", "按足迹价位格子聚合；没有格子时回退到 K 线"},
}};
constexpr std::array<OptionItem, 3> kBarMode{{
    {0, "成交量", "柱长和颜色都跟成交量"},
    {1, "Delta", "柱长跟 |Delta|，颜色分正负"},
    {2, "组合", "柱长跟成交量，颜色分 Delta 正负"},
}};
constexpr std::array<OptionItem, 2> kUnit{{{0, "USDT", ""}, {1, "COIN", ""}}};
constexpr std::array<OptionItem, 2> kLetterLayout{{{0, "堆叠", ""}, {1, "展开", ""}}};
constexpr std::array<OptionItem, 3> kBlockShape{{{0, "圆形", ""}, {1, "正方形", ""}, {2, "字母填充", ""}}};

void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

const OptionList& volume_profile_data_mode_options() {
  static const OptionList l{"数据模式:", kDataMode};
  return l;
}
const OptionList& volume_profile_bar_mode_options() {
  static const OptionList l{"柱模式:", kBarMode};
  return l;
}
const OptionList& volume_profile_unit_options() {
  static const OptionList l{"单位:", kUnit};
  return l;
}
const OptionList& tpo_letter_layout_options() {
  static const OptionList l{"字母布局：", kLetterLayout};
  return l;
}
const OptionList& tpo_block_shape_options() {
  static const OptionList l{"块形态:", kBlockShape};
  return l;
}

bool option_list(std::uint8_t& current, const OptionList& list) {
  bool changed = false;
  text(list.label);
  ImGui::PushID(list.label.data(), list.label.data() + list.label.size());
  for (const OptionItem& item : list.items) {
    const std::string label(item.text);
    const bool selected = current == item.value;
    if (ImGui::Selectable(label.c_str(), selected) && !selected) {
      current = item.value;
      changed = true;
    }
    if (!item.hover.empty() && ImGui::IsItemHovered()) {
      ImGui::BeginTooltip();
      text(item.hover);
      ImGui::EndTooltip();
    }
  }
  ImGui::PopID();
  return changed;
}

std::string price_change_text(market::Price change, market::Power10 min_tick) {
  if (change.units == 0) return "0";
  if (change.units > 0) return "+" + change.to_string(min_tick);
  const market::Price magnitude{change.units == INT64_MIN ? INT64_MAX : -change.units};
  return "-" + magnitude.to_string(min_tick);
}

void price_change_grid(market::Price open, market::Price current, market::Price change, double change_percent,
                       market::Power10 min_tick, ImFont* mono) {
  const std::array<std::pair<std::string_view, std::string>, 4> rows{{
      {"开盘价", open.to_string(min_tick)},
      {"当前价", current.to_string(min_tick)},
      {"涨跌额", price_change_text(change, min_tick)},
      {"涨跌幅", fmt::format("{:.2f}%", change_percent)},
  }};
  if (!ImGui::BeginTable("price_change_grid", 2)) return;
  for (const auto& [label, value] : rows) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    text(label);
    ImGui::TableNextColumn();
    if (mono != nullptr) ImGui::PushFont(mono);
    text(value);
    if (mono != nullptr) ImGui::PopFont();
  }
  ImGui::EndTable();
}

}  // namespace qv::renderer
