// The data-administration feature in the update step: "data-admin.json" is
// read again every 15 s; a changed record becomes the stores' active
// settings and the tick allowlist is enforced over the open panes.
//
//   DataAdminState state{clock.now()};                     // at start-up, with the first read
//   IntakeOutcome out = update_data_admin(state, stores, runtime, workspace.active_root(), live, clock, data_dir);
#pragma once

#include "app/intake/intake_outcome.hpp"
#include "base/clock.hpp"

#include <filesystem>

namespace qv::domain {
struct Pane;
}

namespace qv::app {

class RuntimeHandle;
struct StorageRuntime;

struct DataAdminState {
  // The last look at "data-admin.json".
  Clock::Instant last_check;
};

// The settings phase. A changed record is applied to `stores`; then every
// kline chart in the tree at `active_root` that shows footprints or no-time
// bars of an instrument off the tick allowlist returns to time-based candles
// (only with `live_market_data`): its saved chart records change, the saved
// state is marked changed, and a warning names the instruments. Not built
// yet: the chart view state kept per pane and reconciling the live
// subscriptions with the panes.
IntakeOutcome update_data_admin(DataAdminState& state, StorageRuntime& stores, const RuntimeHandle& runtime,
                                domain::Pane* active_root, bool live_market_data, Clock& clock,
                                const std::filesystem::path& data_dir);

}  // namespace qv::app
