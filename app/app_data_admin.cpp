// The application's side of data administration: the periodic re-read of
// "data-admin.json" and the tick allowlist enforcement over the open panes.
#include "app/app.hpp"
#include "app/data_admin/tick_allowlist_enforcement.hpp"
#include "app/intake/periodic_refreshes.hpp"

namespace qv::app {
namespace {

// The enforcement over the active tab's pane tree. The pane records carry no
// chart settings yet (basis, footprint display), so no kline chart reads as
// tick-based and nothing is switched; the steps around it are in place.
class AppTickAllowlist final : public TickAllowlistEnv {
 public:
  AppTickAllowlist(bool live, Workspace& workspace, const DataAdminSettings& settings, SessionStatus& session,
                   std::vector<IntakeNotice>& notices)
      : live_(live), workspace_(workspace), settings_(settings), session_(session), notices_(notices) {}

  bool live_market_data() override { return live_; }
  const domain::Pane* pane_root() override { return workspace_.active_root(); }
  bool tick_allowed_for(const market::Ticker& ticker) override { return settings_.tick_allowlisted(ticker); }
  KlineChartMode chart_mode(const domain::PaneLeaf&) override { return {}; }
  void switch_to_time_basis(const std::vector<std::uint8_t>&, market::Timeframe) override {}
  void switch_footprint_off(const std::vector<std::uint8_t>&) override {}
  void panes_changed() override { session_.state_dirty = true; }
  void warn(std::string text) override { notices_.push_back({NoticeKind::Warning, std::move(text)}); }

 private:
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
  AppTickAllowlist env(!fixture_.has_value(), workspace_, storage_.settings, session_, notices_);
  app::enforce_tick_allowlist(env);
}

}  // namespace qv::app
