// The session: the status line, and what the saved-state writer keeps and
// shares (the write sequence and lock, the dirty flag, and the saved state
// every write starts from). Features that change saved records mark the
// state dirty; the application writes it.
//
//   SessionState session{SessionStatus::create(scenario, local, clock), std::make_unique<State>(saved)};
//   State out = *session.saved_base;  // every feature stores its part, then
//   write_saved_state(session.status, data_dir, out);
#pragma once

#include <filesystem>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/fixture/fixture_scenario.hpp"
#include "base/clock.hpp"
#include "market/persist_stream.hpp"

namespace qv::app {

struct State;
struct StateLoad;

// The status line and the bookkeeping shared with the state writer.
struct SessionStatus {
  std::string status_text;
  Clock::Instant created_at;
  std::shared_ptr<std::atomic<std::uint64_t>> state_write_seq;
  std::shared_ptr<std::mutex> state_write_lock;
  bool state_dirty = false;
  bool fixture = false;
  bool local = false;

  // From the start-up read of the saved state. An unreadable original that
  // could not be kept aside is never replaced in this run; a kill switch the
  // read engaged holds live orders back until the user confirms the notice.
  bool state_writes_blocked = false;
  bool live_writes_blocked = false;
  std::string state_notice;  // empty: nothing to tell
  // The main window's geometry as last seen (written as "main_window").
  std::optional<market::Window> window_geometry;

  // Created at the monotonic time of `clock`.
  static SessionStatus create(std::optional<FixtureScenario> scenario, bool local, const Clock& clock);
};

struct SessionState {
  SessionStatus status;
  // The saved state the next write starts from.
  std::unique_ptr<State> saved_base;

  SessionState();
  SessionState(SessionStatus status, std::unique_ptr<State> saved_base);
  SessionState(SessionState&&) noexcept;
  SessionState& operator=(SessionState&&) noexcept;
  ~SessionState();
};

// Takes what the start-up read of the saved state asks of the session.
void apply_state_load(SessionStatus& session, const StateLoad& load);
// The user has read the saved-state notice: live orders may go again (the
// kill switch itself stays as it is).
void confirm_state_notice(SessionStatus& session);
// Draws the saved-state notice while there is one, with its confirm button.
void draw_state_notice(SessionStatus& session);

// Writes `out` as "saved-state.json" of the data directory under the write
// lock, one step on in the write sequence; `state_dirty` is cleared only on
// success. Nothing is written while the state writes are blocked.
bool write_saved_state(SessionStatus& session, const std::filesystem::path& data_dir, const State& out);

}  // namespace qv::app
