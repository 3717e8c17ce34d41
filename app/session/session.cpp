#include "app/session/session.hpp"

#include <fmt/format.h>

#include <utility>

#include "app/state/state.hpp"
#include "base/log.hpp"
#include "platform/data_dirs.hpp"

namespace qv::app {

SessionStatus SessionStatus::create(std::optional<FixtureScenario> scenario, bool local, const Clock& clock) {
  SessionStatus s;
  if (scenario) {
    s.status_text = fmt::format("fixture: {}", to_string(*scenario));
  } else if (local) {
    s.status_text = "history: local disk mode";
  } else {
    s.status_text = "feed: idle";
  }
  s.created_at = clock.now();
  s.state_write_seq = std::make_shared<std::atomic<std::uint64_t>>(0);
  s.state_write_lock = std::make_shared<std::mutex>();
  s.fixture = scenario.has_value();
  s.local = local;
  return s;
}

SessionState::SessionState() = default;
SessionState::SessionState(SessionStatus status, std::unique_ptr<State> saved_base)
    : status(std::move(status)), saved_base(std::move(saved_base)) {}
SessionState::SessionState(SessionState&&) noexcept = default;
SessionState& SessionState::operator=(SessionState&&) noexcept = default;
SessionState::~SessionState() = default;

void apply_state_load(SessionStatus& session, const StateLoad& load) {
  session.state_writes_blocked = load.writes_blocked;
  session.live_writes_blocked = load.kill_switch_engaged;
  session.state_notice = load.notice;
}

void confirm_state_notice(SessionStatus& session) {
  session.live_writes_blocked = false;
  session.state_notice.clear();
}

bool write_saved_state(SessionStatus& session, const std::filesystem::path& data_dir, const State& out) {
  if (session.state_writes_blocked) {
    QV_LOG_WARN("app::state", "saved state not written: the unreadable original could not be kept aside");
    return false;
  }
  std::lock_guard lock(*session.state_write_lock);
  session.state_write_seq->fetch_add(1);
  auto written = write_saved_state_file(data_dir, out);
  if (!written) {
    QV_LOG_WARN("app::state", "saved state not written: {}", written.error());
    return false;
  }
  session.state_dirty = false;
  return true;
}

}  // namespace qv::app
