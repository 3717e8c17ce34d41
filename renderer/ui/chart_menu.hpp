// The command part of a chart's context menu: seven section rows that open a
// side popup with their entries, and "系统设置…". Choosing an entry yields
// one ChartCommand; the chart keeps it for its pane host.
//
//   ChartMenuSection open = ChartMenuSection::None;  // kept while the menu is open
//   SubmenuResult r = chart_command_submenu(price, tf, style, false, true, true, entries, open);
//   if (r.command) { chart.store(std::move(*r.command)); close_menu(); }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "market/ticker.hpp"

namespace qv::renderer {

enum class ChartMenuSection : std::uint8_t {
  QuickTrade = 0,
  SymbolTimeframe = 1,
  ChartMode = 2,
  FavoriteIndicators = 3,
  FavoriteDrawings = 4,
  PanesTemplates = 5,
  DataExport = 6,
  None = 7,
};

enum class KlineStyle : std::uint8_t { Candles = 0, HollowCandles = 1, HeikinAshi = 2, Line = 3, Area = 4 };
// The chart-mode value that stands for the footprint chart.
inline constexpr std::uint8_t kFootprintStyle = 5;
// The drawing-tool code of "no tool" (select and move).
inline constexpr std::uint8_t kNoDrawingTool = 21;

// Overlay study kinds: SMA 0, EMA 1, VWAP 2, RVWAP 3, Delta 4, BB 5.
struct QuickIndicatorStudy {
  std::uint8_t kind = 0;
  std::uint64_t length = 0;  // 0 = none
  bool operator==(const QuickIndicatorStudy&) const = default;
};
struct QuickIndicatorSubplot {
  std::uint8_t kind = 0;  // SubplotKind
  bool operator==(const QuickIndicatorSubplot&) const = default;
};
struct QuickIndicatorScript {
  std::string name;
  std::string id;
  bool operator==(const QuickIndicatorScript&) const = default;
};
using QuickIndicator = std::variant<QuickIndicatorStudy, QuickIndicatorSubplot, QuickIndicatorScript>;

struct ChartQuickEntries {
  std::vector<std::uint8_t> quick_timeframes;
  std::vector<QuickIndicator> favorite_indicators;
  std::vector<std::uint8_t> favorite_drawing_tools;
  bool operator==(const ChartQuickEntries&) const = default;
};

namespace chart_command {
struct SetTicker {
  market::Ticker ticker;
  bool operator==(const SetTicker&) const = default;
};
struct PaperLimitOrder {
  std::uint8_t side = 0;
  double price = 0;
  bool operator==(const PaperLimitOrder&) const = default;
};
struct AddPriceAlert {
  double price = 0;
  bool operator==(const AddPriceAlert&) const = default;
};
struct ResetViewport {
  bool operator==(const ResetViewport&) const = default;
};
struct FillDataGaps {
  std::uint64_t scope = 0;
  bool operator==(const FillDataGaps&) const = default;
};
struct ChangeSymbol {
  bool operator==(const ChangeSymbol&) const = default;
};
struct SetTimeframe {
  std::uint8_t timeframe = 0;
  bool operator==(const SetTimeframe&) const = default;
};
struct SetChartStyle {
  std::uint8_t style = 0;
  bool operator==(const SetChartStyle&) const = default;
};
struct AddOverlayStudy {
  std::uint8_t kind = 0;
  std::uint64_t length = 0;
  bool operator==(const AddOverlayStudy&) const = default;
};
struct AddSubplot {
  std::uint8_t kind = 0;
  bool operator==(const AddSubplot&) const = default;
};
struct RunScript {
  std::string id;
  bool operator==(const RunScript&) const = default;
};
struct SelectDrawingTool {
  std::uint8_t tool = kNoDrawingTool;
  bool operator==(const SelectDrawingTool&) const = default;
};
struct OpenChartSettings {
  bool operator==(const OpenChartSettings&) const = default;
};
struct ToggleOrderComponents {
  bool operator==(const ToggleOrderComponents&) const = default;
};
struct ToggleMaximizePane {
  bool operator==(const ToggleMaximizePane&) const = default;
};
struct SplitSameKind {
  std::uint8_t axis = 0;
  bool operator==(const SplitSameKind&) const = default;
};  // 1 right, 0 below
struct PlacePaneKind {
  std::uint8_t kind = 0;
  std::uint8_t side = 0;
  bool operator==(const PlacePaneKind&) const = default;
};
struct ExportScreenshot {
  bool operator==(const ExportScreenshot&) const = default;
};
struct SaveWorkspaceTemplate {
  bool operator==(const SaveWorkspaceTemplate&) const = default;
};
struct OpenSystemSettings {
  bool operator==(const OpenSystemSettings&) const = default;
};
}  // namespace chart_command

// In declaration order; the index is the command's number.
using ChartCommand = std::variant<
    chart_command::SetTicker, chart_command::PaperLimitOrder, chart_command::AddPriceAlert,
    chart_command::ResetViewport, chart_command::FillDataGaps, chart_command::ChangeSymbol, chart_command::SetTimeframe,
    chart_command::SetChartStyle, chart_command::AddOverlayStudy, chart_command::AddSubplot, chart_command::RunScript,
    chart_command::SelectDrawingTool, chart_command::OpenChartSettings, chart_command::ToggleOrderComponents,
    chart_command::ToggleMaximizePane, chart_command::SplitSameKind, chart_command::PlacePaneKind,
    chart_command::ExportScreenshot, chart_command::SaveWorkspaceTemplate, chart_command::OpenSystemSettings>;

// Pane kinds the menu places (their ContentKind values).
inline constexpr std::uint8_t kLadderKind = 7;
inline constexpr std::uint8_t kTimeAndSalesKind = 6;
inline constexpr float kSectionPopupWidth = 228;

struct SubmenuResult {
  std::optional<ChartCommand> command;
  bool popup_shown = false;
};

SubmenuResult chart_command_submenu(double price, std::uint8_t timeframe, KlineStyle kline_style, bool footprint,
                                    bool order_components, bool tick_fill, const ChartQuickEntries& entries,
                                    ChartMenuSection& open);

// The sections: each draws its entries and returns the first one clicked.
std::optional<ChartCommand> chart_menu_quick_trade(double price, bool order_components);
std::optional<ChartCommand> chart_menu_symbol_timeframe(std::uint8_t timeframe, const ChartQuickEntries& entries);
std::optional<ChartCommand> chart_menu_chart_mode(KlineStyle kline_style, bool footprint);
std::optional<ChartCommand> chart_menu_favorite_indicators(const ChartQuickEntries& entries);
std::optional<ChartCommand> chart_menu_favorite_drawings(const ChartQuickEntries& entries);
std::optional<ChartCommand> chart_menu_panes_templates();
std::optional<ChartCommand> chart_menu_data_export(bool tick_fill);

// Texts of the rows.
std::string chart_menu_section_label(ChartMenuSection section, const ChartQuickEntries& entries);
std::string quick_indicator_label(const QuickIndicator& indicator);
// "模拟买入限价  1.5000" (side 0) or "模拟卖出限价  …".
std::string paper_order_label(std::uint8_t side, double price);
// Where the side popup goes: right of the row when it fits on the screen,
// else left of it.
float section_popup_x(float row_left, float row_right, float screen_right);

}  // namespace qv::renderer
