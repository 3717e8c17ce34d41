#include "app/data_admin/data_admin_state.hpp"

#include "app/data_admin/tick_allowlist_enforcement.hpp"
#include "app/intake/periodic_refreshes.hpp"
#include "app/jobs/task.hpp"
#include "app/storage_runtime/storage_runtime.hpp"
#include "domain/pane_tree.hpp"

namespace qv::app {
namespace {

// The enforcement over one pane tree. A switched pane's saved chart records
// change: its basis returns to time bars, its chart kind to candles.
class PaneTreeTickAllowlist final : public TickAllowlistEnv {
 public:
  PaneTreeTickAllowlist(bool live, domain::Pane* root, const DataAdminSettings& settings, IntakeOutcome& out)
      : live_(live), root_(root), settings_(settings), out_(out) {}

  bool live_market_data() override { return live_; }
  const domain::Pane* pane_root() override { return root_; }
  bool tick_allowed_for(const market::Ticker& ticker) override { return settings_.tick_allowlisted(ticker); }
  KlineChartMode chart_mode(const domain::PaneLeaf& leaf) override { return kline_chart_mode(leaf); }
  void switch_to_time_basis(const std::vector<std::uint8_t>& path, market::Timeframe timeframe) override {
    if (domain::PaneLeaf* leaf = chart_at(path)) {
      leaf->settings.selected_basis = domain::Basis{timeframe};
    }
  }
  void switch_footprint_off(const std::vector<std::uint8_t>& path) override {
    if (domain::PaneLeaf* leaf = chart_at(path)) leaf->chart_kind = domain::Candles{};
  }
  void panes_changed() override { out_.state_changed = true; }
  void warn(std::string text) override { out_.notice(NoticeKind::Warning, std::move(text)); }

 private:
  // The kline chart at `path` of the tree; nothing for a stale path.
  domain::PaneLeaf* chart_at(const std::vector<std::uint8_t>& path) {
    domain::Pane* pane = root_ != nullptr ? domain::pane_at_path(*root_, path) : nullptr;
    domain::PaneLeaf* leaf = pane != nullptr ? pane->as_leaf() : nullptr;
    return leaf != nullptr && leaf->kind == domain::PaneKind::KlineChart ? leaf : nullptr;
  }

  bool live_;
  domain::Pane* root_;
  const DataAdminSettings& settings_;
  IntakeOutcome& out_;
};

}  // namespace

IntakeOutcome update_data_admin(DataAdminState& state, StorageRuntime& stores, const RuntimeHandle& runtime,
                                domain::Pane* active_root, bool live_market_data, Clock& clock,
                                const std::filesystem::path& data_dir) {
  IntakeOutcome out;
  reload_data_admin_if_due(
      state.last_check, stores.settings, [&data_dir] { return load_data_admin_settings(data_dir); },
      [&](DataAdminSettings loaded) {
        apply_data_admin_settings(stores, runtime, std::move(loaded));
        PaneTreeTickAllowlist env(live_market_data, active_root, stores.settings, out);
        enforce_tick_allowlist(env);
        // Not built yet: reconciling the live subscriptions with the panes.
      },
      clock);
  return out;
}

}  // namespace qv::app
