#include "app/backtest/backtest_form.hpp"

namespace qv::app {

BacktestForm backtest_form_defaults() {
  BacktestForm form;
  // Saved presets join the form with the backtest workbench.
  return form;
}

}  // namespace qv::app
