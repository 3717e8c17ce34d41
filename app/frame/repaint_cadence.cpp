#include "app/frame/repaint_cadence.hpp"

namespace qv::app {

using std::chrono::milliseconds;

PaceDecision pace_frames_decision(bool& minimized_last_frame, const PaceInputs& in) {
  const bool was = minimized_last_frame;
  minimized_last_frame = in.now_minimized;
  if (in.now_minimized) return {.skip_rest = true, .focus_window = false, .repaint_after = milliseconds(1000)};
  if (was) return {.skip_rest = false, .focus_window = true, .repaint_after = milliseconds(0)};
  const milliseconds after = in.kline_history_in_flight   ? milliseconds(16)
                             : in.market_requests_pending ? milliseconds(33)
                                                          : milliseconds(100);
  return {.skip_rest = false, .focus_window = false, .repaint_after = after};
}

}  // namespace qv::app
