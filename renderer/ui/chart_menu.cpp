#include "renderer/ui/chart_menu.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string_view>

#include "market/timeframe.hpp"
#include "platform/fonts.hpp"
#include "renderer/ui/menu_entries.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::renderer {
namespace {

namespace cc = chart_command;

constexpr float kSectionIndent = 12;

struct SectionRow {
  char32_t icon;
  std::string_view label;  // counted rows end in " · {}"
};
constexpr std::array<SectionRow, 7> kSections{{
    {0xE4AE, "快捷交易与警报"},
    {0xE30C, "标的与周期 · {}"},
    {0xE154, "图表模式"},
    {0xE46A, "收藏指标 · {}"},
    {0xE46A, "收藏绘图 · {}"},
    {0xE6D6, "窗格与模板"},
    {0xE094, "数据与导出"},
}};

constexpr std::array<std::string_view, 6> kStudyNames{"SMA", "EMA", "VWAP", "RVWAP", "Delta", "BB"};
constexpr std::array<std::string_view, 12> kSubplotNames{
    "Volume", "Rate", "PxRate", "Delta", "CVD", "RSI", "MACD", "Script", "OI", "Funding", "Liquidations", "Depth"};

struct ToolRow {
  std::string_view label;
  char32_t icon;
};
// Drawing tools by code, 1 to 20.
constexpr std::array<ToolRow, 20> kTools{{
    {"画笔", 0xE3B2},         {"路径", 0xE39C},         {"趋势线", 0xE4AE},    {"射线", 0xE092},
    {"水平线", 0xE32A},       {"水平射线", 0xE06C},     {"垂直线", 0xED70},    {"斐波那契回撤", 0xE9FA},
    {"斐波那契扩展", 0xE534}, {"斐波那契通道", 0xE536}, {"测量", 0xE6B8},      {"矩形", 0xE45E},
    {"价格区间", 0xE536},     {"文字", 0xE48A},         {"多仓位", 0xE156},    {"空仓位", 0xE4AC},
    {"FRVP", 0xE150},         {"Range TPO", 0xE296},    {"锚定 VWAP", 0xE156}, {"圆圈", 0xE18A},
}};

std::string_view name_or_number(std::span<const std::string_view> names, std::uint8_t i, std::string& scratch) {
  if (i < names.size()) return names[i];
  scratch = std::to_string(i);
  return scratch;
}

// A section entry: indent 12, tone Normal, enabled unless stated.
Response section_entry(char32_t icon, std::string_view label, std::string_view hint = {}, bool enabled = true,
                       bool marked = false) {
  Response r =
      context_menu_item(platform::icon_text(icon).view(), label, enabled, MenuTone::Normal, kSectionIndent, marked);
  if (!hint.empty() && r.hovered) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(hint.data(), hint.data() + hint.size());
    ImGui::EndTooltip();
  }
  return r;
}

}  // namespace

std::string paper_order_label(std::uint8_t side, double price) {
  return fmt::format("{}  {:.4f}", side == 0 ? "模拟买入限价" : "模拟卖出限价", price);
}

std::string chart_menu_section_label(ChartMenuSection section, const ChartQuickEntries& entries) {
  switch (section) {
    case ChartMenuSection::SymbolTimeframe:
      return fmt::format("标的与周期 · {}", entries.quick_timeframes.size());
    case ChartMenuSection::FavoriteIndicators:
      return fmt::format("收藏指标 · {}", entries.favorite_indicators.size());
    case ChartMenuSection::FavoriteDrawings:
      return fmt::format("收藏绘图 · {}", entries.favorite_drawing_tools.size());
    default: {
      const auto i = static_cast<std::size_t>(section);
      return i < kSections.size() ? std::string(kSections[i].label) : std::string();
    }
  }
}

std::string quick_indicator_label(const QuickIndicator& indicator) {
  std::string scratch;
  if (const auto* s = std::get_if<QuickIndicatorStudy>(&indicator)) {
    const std::string_view name = name_or_number(kStudyNames, s->kind, scratch);
    const bool shows_length = s->kind == 0 || s->kind == 1 || s->kind == 5;
    return shows_length && s->length != 0 ? fmt::format("添加 {} {}", name, s->length) : fmt::format("添加 {}", name);
  }
  if (const auto* s = std::get_if<QuickIndicatorSubplot>(&indicator)) {
    return fmt::format("添加 {} 副图", name_or_number(kSubplotNames, s->kind, scratch));
  }
  return fmt::format("运行 {}", std::get<QuickIndicatorScript>(indicator).name);
}

float section_popup_x(float row_left, float row_right, float screen_right) {
  return row_right + 6 + kSectionPopupWidth <= screen_right ? row_right + 6 : row_left - 6 - kSectionPopupWidth;
}

std::optional<ChartCommand> chart_menu_quick_trade(double price, bool order_components) {
  if (section_entry(order_components ? 0xE224 : 0xE220,
                    order_components ? "隐藏当前窗口订单组件" : "显示当前窗口订单组件",
                    "仅影响当前图表；其他同标的图表保持原样")
          .clicked) {
    return cc::ToggleOrderComponents{};
  }
  if (section_entry(0xE4AE, paper_order_label(0, price), "使用当前交易面板数量，在此价格挂本地模拟买单").clicked) {
    return cc::PaperLimitOrder{0, price};
  }
  if (section_entry(0xE4AC, paper_order_label(1, price), "使用当前交易面板数量，在此价格挂本地模拟卖单").clicked) {
    return cc::PaperLimitOrder{1, price};
  }
  if (section_entry(0xE5E8, "在此价格添加警报").clicked) return cc::AddPriceAlert{price};
  return std::nullopt;
}

std::optional<ChartCommand> chart_menu_symbol_timeframe(std::uint8_t timeframe, const ChartQuickEntries& entries) {
  if (section_entry(0xE30C, "变更标的…").clicked) return cc::ChangeSymbol{};
  if (entries.quick_timeframes.empty()) {
    section_entry(0xE46A, "未收藏周期 · 顶栏设置", "在顶栏周期末尾的「…」中设置常用周期", false);
    return std::nullopt;
  }
  for (std::uint8_t code : entries.quick_timeframes) {
    if (code >= market::kTimeframeCount) continue;  // not a timeframe this program knows
    const std::string_view text = market::interval_text(static_cast<market::Timeframe>(code));
    ImGui::PushID(code);
    const bool clicked = section_entry(0xE19A, text, {}, true, code == timeframe).clicked;
    ImGui::PopID();
    if (clicked) return cc::SetTimeframe{code};
  }
  return std::nullopt;
}

std::optional<ChartCommand> chart_menu_chart_mode(KlineStyle kline_style, bool footprint) {
  static constexpr std::array<std::string_view, 6> kModes{"K线", "空心K线", "平均K线", "线图", "面积图", "足迹图"};
  const std::uint8_t current = footprint ? kFootprintStyle : static_cast<std::uint8_t>(kline_style);
  for (std::uint8_t value = 0; value < kModes.size(); ++value) {
    const char32_t icon = value == kFootprintStyle ? 0xE296 : 0xE154;
    if (section_entry(icon, kModes[value], {}, true, value == current).clicked) return cc::SetChartStyle{value};
  }
  if (section_entry(0xE434, "图表设置…").clicked) return cc::OpenChartSettings{};
  return std::nullopt;
}

std::optional<ChartCommand> chart_menu_favorite_indicators(const ChartQuickEntries& entries) {
  if (entries.favorite_indicators.empty()) {
    section_entry(0xE46A, "未收藏指标 · 指标面板设置", "打开指标面板，点亮指标右侧的星标", false);
    return std::nullopt;
  }
  int index = 0;
  for (const QuickIndicator& item : entries.favorite_indicators) {
    ImGui::PushID(index++);
    const std::string label = quick_indicator_label(item);
    std::optional<ChartCommand> out;
    if (const auto* s = std::get_if<QuickIndicatorStudy>(&item)) {
      if (section_entry(0xEBE4, label).clicked) out = cc::AddOverlayStudy{s->kind, s->length};
    } else if (const auto* s = std::get_if<QuickIndicatorSubplot>(&item)) {
      if (section_entry(0xE150, label).clicked) out = cc::AddSubplot{s->kind};
    } else if (section_entry(0xE1BC, label).clicked) {
      out = cc::RunScript{std::get<QuickIndicatorScript>(item).id};
    }
    ImGui::PopID();
    if (out) return out;
  }
  return std::nullopt;
}

std::optional<ChartCommand> chart_menu_favorite_drawings(const ChartQuickEntries& entries) {
  if (section_entry(0xE1DC, "选择 / 移动").clicked) return cc::SelectDrawingTool{kNoDrawingTool};
  if (entries.favorite_drawing_tools.empty()) {
    section_entry(0xE46A, "未收藏工具 · 左栏设置", "打开左侧画图工具组，点亮常用工具的星标", false);
    return std::nullopt;
  }
  for (std::uint8_t code : entries.favorite_drawing_tools) {
    if (code == 0 || code > kTools.size()) continue;
    ImGui::PushID(code);
    const bool clicked = section_entry(kTools[code - 1].icon, kTools[code - 1].label).clicked;
    ImGui::PopID();
    if (clicked) return cc::SelectDrawingTool{code};
  }
  return std::nullopt;
}

std::optional<ChartCommand> chart_menu_panes_templates() {
  if (section_entry(0xE0A6, "最大化 / 还原窗格").clicked) return cc::ToggleMaximizePane{};
  if (section_entry(0xE874, "同类图表拆到右侧").clicked) return cc::SplitSameKind{1};
  if (section_entry(0xE870, "同类图表拆到下方").clicked) return cc::SplitSameKind{0};
  if (section_entry(0xE546, "订单簿放到右侧").clicked) return cc::PlacePaneKind{kLadderKind, 1};
  if (section_entry(0xE2F2, "分时成交放到底部").clicked) return cc::PlacePaneKind{kTimeAndSalesKind, 0};
  if (section_entry(0xE248, "保存工作区模板…").clicked) return cc::SaveWorkspaceTemplate{};
  return std::nullopt;
}

std::optional<ChartCommand> chart_menu_data_export(bool tick_fill) {
  if (section_entry(0xE0A6, "重置视口", "拟合全部图表数据并恢复跟随最新").clicked) return cc::ResetViewport{};
  if (section_entry(0xE150, "K 线填补缺口").clicked) return cc::FillDataGaps{0};
  if (tick_fill && section_entry(0xE000, "填补当前可视区 Tick / 足迹").clicked) return cc::FillDataGaps{1};
  if (section_entry(0xE10E, "导出图表截图").clicked) return cc::ExportScreenshot{};
  return std::nullopt;
}

SubmenuResult chart_command_submenu(double price, std::uint8_t timeframe, KlineStyle kline_style, bool footprint,
                                    bool order_components, bool tick_fill, const ChartQuickEntries& entries,
                                    ChartMenuSection& open) {
  const ThemeVisuals& v = current_visuals();
  ImVec2 row_min{}, row_max{};
  std::string open_label;
  ImGui::PushID("chart_command_submenu");
  const ImGuiID popup_id = ImGui::GetID("chart_command_submenu");
  for (std::uint8_t i = 0; i < kSections.size(); ++i) {
    const auto section = static_cast<ChartMenuSection>(i);
    const bool was_open = open == section;
    const std::string label = chart_menu_section_label(section, entries);
    const Response r =
        context_menu_item(platform::icon_text(kSections[i].icon).view(), label, true, MenuTone::Normal, 0, false);
    const auto arrow = platform::icon_text(0xE13A);
    const ImVec2 s = text_size(arrow.view(), 11);
    paint_text(ImGui::GetWindowDrawList(), ImVec2(r.max.x - 10 - s.x, (r.min.y + r.max.y - s.y) * 0.5f), arrow.view(),
               11, was_open ? v.hyperlink : v.text);
    if (r.clicked) {
      open = was_open ? ChartMenuSection::None : section;
    } else if (r.hovered) {
      open = section;
    }
    if (open == section) {
      row_min = r.min;
      row_max = r.max;
      open_label = label;
    }
  }
  const bool settings =
      context_menu_item(platform::icon_text(0xE272).view(), "系统设置…", true, MenuTone::Normal, 0, false).clicked;
  ImGui::PopID();
  if (settings) return {chart_command::OpenSystemSettings{}, false};
  if (open == ChartMenuSection::None || open_label.empty()) return {};

  SubmenuResult result;
  result.popup_shown = true;
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImVec2 pos(section_popup_x(row_min.x, row_max.x, screen.x), row_min.y - 6);
  pos.x = std::max(0.0f, pos.x);
  pos.y = std::clamp(pos.y, 0.0f, std::max(0.0f, screen.y - 1));
  ImGui::SetNextWindowPos(pos);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(color_u32(v.window_fill)));
  ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(color_u32(v.window_stroke.color)));
  const std::string name = fmt::format("##chart_command_submenu_{:08x}", popup_id);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin(name.c_str(), nullptr, kFlags)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::Dummy(ImVec2(kSectionPopupWidth - 12, 0));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 1);
    ImGui::PushItemWidth(kSectionPopupWidth - 12);
    context_menu_row(open_label, "快捷入口");
    switch (open) {
      case ChartMenuSection::QuickTrade:
        result.command = chart_menu_quick_trade(price, order_components);
        break;
      case ChartMenuSection::SymbolTimeframe:
        result.command = chart_menu_symbol_timeframe(timeframe, entries);
        break;
      case ChartMenuSection::ChartMode:
        result.command = chart_menu_chart_mode(kline_style, footprint);
        break;
      case ChartMenuSection::FavoriteIndicators:
        result.command = chart_menu_favorite_indicators(entries);
        break;
      case ChartMenuSection::FavoriteDrawings:
        result.command = chart_menu_favorite_drawings(entries);
        break;
      case ChartMenuSection::PanesTemplates:
        result.command = chart_menu_panes_templates();
        break;
      case ChartMenuSection::DataExport:
        result.command = chart_menu_data_export(tick_fill);
        break;
      case ChartMenuSection::None:
        break;
    }
    ImGui::PopItemWidth();
  }
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  return result;
}

}  // namespace qv::renderer
