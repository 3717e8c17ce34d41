// The backtest workbench's form: the preset name, the run's parameters as the
// user typed them, the saved presets and the panel's size. Kept across frames
// by the application; the workbench reads and edits it.
//
//   BacktestForm form = backtest_form_defaults();
#pragma once

#include <string>
#include <vector>

namespace qv::app {

struct BacktestForm {
  std::string preset_name = "默认方案";
  std::string initial_capital = "10000";
  std::string quantity_step = "0.001";
  std::string annualization_days = "365";
  std::string min_notional = "0";
  std::string fee_bps = "0";
  std::string slippage_bps = "0";
  std::string extra_slippage_ticks = "0";
  std::string risk_free_rate = "0";
  std::vector<std::string> saved_presets;  // the raw preset records
  float panel_width = 440;
  float panel_height = 440;
};

BacktestForm backtest_form_defaults();

}  // namespace qv::app
