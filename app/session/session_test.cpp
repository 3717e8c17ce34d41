#include "app/session/session.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

TEST(SessionStatus, StatusLineByMode) {
  testing::FakeClock clock;
  EXPECT_EQ(SessionStatus::create(std::nullopt, false, clock).status_text, "feed: idle");
  EXPECT_EQ(SessionStatus::create(std::nullopt, true, clock).status_text, "history: local disk mode");
  const SessionStatus fixture = SessionStatus::create(FixtureScenario::HeatmapDemo, false, clock);
  EXPECT_EQ(fixture.status_text, "fixture: HeatmapDemo");
  EXPECT_TRUE(fixture.fixture);
  EXPECT_FALSE(fixture.state_dirty);
  EXPECT_EQ(fixture.created_at, clock.now());
}

}  // namespace
}  // namespace qv::app
