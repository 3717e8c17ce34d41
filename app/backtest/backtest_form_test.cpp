#include "app/backtest/backtest_form.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

TEST(BacktestForm, StartValues) {
  const BacktestForm form = backtest_form_defaults();
  EXPECT_EQ(form.preset_name, "默认方案");
  EXPECT_EQ(form.initial_capital, "10000");
  EXPECT_EQ(form.quantity_step, "0.001");
  EXPECT_EQ(form.annualization_days, "365");
  for (const auto* text : {&form.min_notional, &form.fee_bps, &form.slippage_bps, &form.extra_slippage_ticks,
                           &form.risk_free_rate}) {
    EXPECT_EQ(*text, "0");
  }
  EXPECT_EQ(form.panel_width, 440.0f);
  EXPECT_EQ(form.panel_height, 440.0f);
}

}  // namespace
}  // namespace qv::app
