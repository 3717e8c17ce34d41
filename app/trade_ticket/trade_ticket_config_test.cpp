#include "app/trade_ticket/trade_ticket_config.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qv::app {
namespace {

TradeTicketConfig sample() {
  TradeTicketConfig c;
  c.flag = 1;
  c.amount = 125.5f;
  for (std::uint8_t i = 0; i < 16; ++i) c.value[i] = i;
  c.extra = 0xDEADBEEF;
  return c;
}

TEST(TradeTicketConfig, SnapshotIsKindSixWithTheFourFields) {
  TradeTicketConfigState state(sample());
  PaneKindSettings snap = state.config_snapshot();
  EXPECT_EQ(renderer::pane_kind_settings_tag(snap), 6);
  EXPECT_EQ(std::get<TradeTicketConfig>(snap), sample());
  EXPECT_EQ(renderer::pane_kind_settings_tag(std::nullopt), 7);
  EXPECT_EQ(renderer::pane_kind_settings_tag(PaneKindSettings{renderer::LadderPaneSettings{}}), 0);
  EXPECT_EQ(renderer::pane_kind_settings_tag(PaneKindSettings{renderer::OrderBookPaneSettings{}}), 1);
}

TEST(TradeTicketConfig, TakeFlagReturnsItOnceThenZero) {
  TradeTicketConfigState state;
  state.raise_config_flag(3);
  EXPECT_EQ(state.take_config_flag(), 3);
  EXPECT_EQ(state.take_config_flag(), 0);
}

TEST(TradeTicketConfig, ImportTakesOnlyItsOwnKindAndResetsTransientState) {
  TradeTicketConfigState state;
  state.raise_config_flag(9);
  state.set_pending_byte(4);
  state.set_transient(77);

  state.import_config(PaneKindSettings{renderer::HeatmapPaneSettings{}});
  EXPECT_EQ(state.config(), TradeTicketConfig{});
  EXPECT_EQ(state.transient(), 77u);

  state.import_config(TradeTicketConfigState(sample()).config_snapshot());
  EXPECT_EQ(state.config(), sample());
  EXPECT_EQ(state.take_config_flag(), 0);
  EXPECT_EQ(state.pending_byte(), 0);
  EXPECT_EQ(state.transient(), 0u);
}

TEST(TradeTicketConfig, AmountIsClampedOnImportAndConstruction) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in;
    float out;
  } cases[] = {{nan, 440.0f}, {inf, 440.0f}, {-inf, 440.0f}, {-0.5f, 0.0f},
               {2000.0f, 2000.0f}, {2000.5f, 2000.0f}, {0.0f, 0.0f}, {17.25f, 17.25f}};
  for (const Case& c : cases) {
    TradeTicketConfig cfg;
    cfg.amount = c.in;
    EXPECT_EQ(TradeTicketConfigState(cfg).config().amount, c.out) << c.in;
    TradeTicketConfigState state;
    state.import_config(PaneKindSettings{cfg});
    EXPECT_EQ(state.config().amount, c.out) << c.in;
  }
}

}  // namespace
}  // namespace qv::app
