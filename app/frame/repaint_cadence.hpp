// When the next frame is wanted, decided late in every unlocked update step:
// rarely while the window is minimized (and the heavier phases are skipped),
// at once when it comes back, otherwise at a rate that follows the pending
// work. The App carries the decision out on the window; these are the pure
// decisions.
#pragma once

#include <chrono>

namespace qv::app {

struct PaceInputs {
  // The window's minimized state, queried again for this phase.
  bool now_minimized = false;
  // A kline history request is in flight.
  bool kline_history_in_flight = false;
  // One of the market-event handling's pending-request tables is not empty.
  bool market_requests_pending = false;
};

struct PaceDecision {
  // Skip the rest of the frame up to its tail (settings reload, previous-day
  // tick archive, indicator re-run).
  bool skip_rest = false;
  // Give the window the keyboard focus (it has just been restored).
  bool focus_window = false;
  // Ask for the next frame after this long; zero asks for one at once.
  std::chrono::milliseconds repaint_after{0};
  friend bool operator==(const PaceDecision&, const PaceDecision&) = default;
};

// The pacing phase. Updates `minimized_last_frame` to the state seen now.
PaceDecision pace_frames_decision(bool& minimized_last_frame, const PaceInputs& inputs);

// Whether the performance record measures this frame: not while the main
// window is minimized.
inline bool perf_recording(bool main_window_minimized) { return !main_window_minimized; }

}  // namespace qv::app
