#include "app/frame/repaint_cadence.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

using std::chrono::milliseconds;

TEST(PaceFrames, CadenceFollowsPendingWork) {
  struct Case {
    bool history;
    bool market;
    milliseconds after;
  };
  const Case cases[] = {
      {false, false, milliseconds(100)},
      {false, true, milliseconds(33)},
      {true, false, milliseconds(16)},
      {true, true, milliseconds(16)},
  };
  for (const Case& c : cases) {
    bool last = false;
    const PaceDecision d = pace_frames_decision(last, {false, c.history, c.market});
    EXPECT_EQ(d, (PaceDecision{false, false, c.after})) << c.history << c.market;
    EXPECT_FALSE(last);
  }
}

TEST(PaceFrames, MinimizeAndRestoreSequence) {
  // Each step: minimized now, then the expected decision. Pending work does
  // not change the cadence of minimized or just-restored frames.
  struct Step {
    bool minimized;
    PaceDecision expected;
  };
  const Step steps[] = {
      {false, {false, false, milliseconds(16)}},
      {true, {true, false, milliseconds(1000)}},
      {true, {true, false, milliseconds(1000)}},
      {false, {false, true, milliseconds(0)}},   // restored: focus, repaint at once
      {false, {false, false, milliseconds(16)}},  // cadence resumes
  };
  bool last = false;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(pace_frames_decision(last, {steps[i].minimized, true, true}), steps[i].expected) << i;
    EXPECT_EQ(last, steps[i].minimized) << i;
  }
}

}  // namespace
}  // namespace qv::app
