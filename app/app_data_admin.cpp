// The application's side of data administration: the periodic re-read of
// "data-admin.json" and the tick allowlist enforcement over the open panes.
#include "app/app.hpp"
#include "app/data_admin/tick_allowlist_enforcement.hpp"
#include "app/intake/periodic_refreshes.hpp"
#include "base/json/value.hpp"

namespace qv::app {
namespace {

// The enforcement over the active tab's pane tree. A switched pane's saved
// chart records change: its basis returns to time bars, its chart kind to
// candles. Not built yet: the chart view state kept per pane (the chart
// views) and reconciling the live subscriptions with the panes.
class AppTickAllowlist final : public TickAllowlistEnv {
 public:
  AppTickAllowlist(bool live, Workspace& workspace, const DataAdminSettings& settings, SessionStatus& session,
                   std::vector<IntakeNotice>& notices)
      : live_(live), workspace_(workspace), settings_(settings), session_(session), notices_(notices) {}

  bool live_market_data() override { return live_; }
  const domain::Pane* pane_root() override { return workspace_.active_root(); }
  bool tick_allowed_for(const market::Ticker& ticker) override { return settings_.tick_allowlisted(ticker); }
  KlineChartMode chart_mode(const domain::PaneLeaf& leaf) override { return kline_chart_mode(leaf); }
  void switch_to_time_basis(const std::vector<std::uint8_t>& path, market::Timeframe timeframe) override {
    if (domain::PaneLeaf* leaf = chart_at(path)) {
      leaf->settings.members["selected_basis"] = nlohmann::json{{"Time", json::to_value(timeframe)}};
    }
  }
  void switch_footprint_off(const std::vector<std::uint8_t>& path) override {
    if (domain::PaneLeaf* leaf = chart_at(path)) leaf->chart_kind = "Candles";
  }
  void panes_changed() override { session_.state_dirty = true; }
  void warn(std::string text) override { notices_.push_back({NoticeKind::Warning, std::move(text)}); }

 private:
  // The kline chart at `path` of the active tree; nothing for a stale path.
  domain::PaneLeaf* chart_at(const std::vector<std::uint8_t>& path) {
    domain::Pane* root = workspace_.active_root();
    domain::Pane* pane = root != nullptr ? domain::pane_at_path(*root, path) : nullptr;
    domain::PaneLeaf* leaf = pane != nullptr ? pane->as_leaf() : nullptr;
    return leaf != nullptr && leaf->kind == domain::PaneKind::KlineChart ? leaf : nullptr;
  }

  bool live_;
  Workspace& workspace_;
  const DataAdminSettings& settings_;
  SessionStatus& session_;
  std::vector<IntakeNotice>& notices_;
};

}  // namespace

void App::reload_data_admin_if_due() {
  app::reload_data_admin_if_due(
      last_data_admin_check_, storage_.settings, [] { return load_data_admin_settings(); },
      [this](DataAdminSettings loaded) {
        apply_data_admin_settings(storage_, RuntimeHandle(*runtime_), std::move(loaded));
        enforce_tick_allowlist();
        // Not built yet: reconciling the live subscriptions with the panes.
      },
      clock_);
}

void App::enforce_tick_allowlist() {
  AppTickAllowlist env(!fixture_.has_value(), workspace_, storage_.settings, session_.status, notices_);
  app::enforce_tick_allowlist(env);
}

}  // namespace qv::app
