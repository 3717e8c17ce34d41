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

namespace qv::app {

struct State;

// The status line and the bookkeeping shared with the state writer.
struct SessionStatus {
  std::string status_text;
  Clock::Instant created_at;
  std::shared_ptr<std::atomic<std::uint64_t>> state_write_seq;
  std::shared_ptr<std::mutex> state_write_lock;
  bool state_dirty = false;
  bool fixture = false;
  bool local = false;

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

// Writes `out` as "saved-state.json" of the data directory under the write
// lock, one step on in the write sequence; `state_dirty` is cleared only on
// success.
bool write_saved_state(SessionStatus& session, const std::filesystem::path& data_dir, const State& out);

}  // namespace qv::app
