// For the tests that drive the application: options whose diagnostic logs
// are all switched off (so that a test leaves no log file behind), the
// switches of fresh data and cache folders under the test's temporary
// folder, and for those without a window a frame host that records nothing
// and the same switches past the sign-in gate (local mode), without a fixture
// scenario.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "app/app.hpp"
#include "base/offline.hpp"
#include "platform/footprint_profile.hpp"
#include "platform/pipeline_log.hpp"
#include "testing/switches.hpp"

namespace qv::app {

inline DiagnosticLogs quiet_diagnostic_logs() {
  static platform::FootprintProfileLog profile(false, {});
  static platform::PipelineLog kline(platform::kKlineHistoryLogKind, false, {});
  static platform::PipelineLog footprint(platform::kFootprintPipelineLogKind, false, {});
  return {&profile, &kline, &footprint, nullptr};
}

inline App::Options quiet_app_options(Switches switches) {
  App::Options options;
  options.logs = quiet_diagnostic_logs();
  options.switches = std::move(switches);
  return options;
}

// The data folder `root`/"data" and the cache folder `root`/"cache"; nothing
// else set.
inline Switches fresh_folder_switches(const std::filesystem::path& root) {
  Switches s = testing::data_switches(root / "data");
  s.xdg_cache_home = (root / "cache").string();
  return s;
}

class FakeHost final : public FrameHost {
 public:
  bool is_minimized = false;
  bool minimized() const override { return is_minimized; }
  bool focused() const override { return true; }
  std::optional<MonitorPoints> monitor_points(float) const override { return std::nullopt; }
  void request_repaint_after(std::chrono::milliseconds) override {}
  void focus_window() override {}
  void close_window() override {}
  std::function<void()> waker() const override { return [] {}; }
};

struct HeadlessAppEnv {
  explicit HeadlessAppEnv(const std::filesystem::path& root) : data(root / "data"), switches(fresh_folder_switches(root)) {
    switches.local = "1";
  }
  // A fixture scenario takes the whole process offline.
  ~HeadlessAppEnv() { set_network_offline(false); }
  HeadlessAppEnv(const HeadlessAppEnv&) = delete;
  HeadlessAppEnv& operator=(const HeadlessAppEnv&) = delete;

  std::filesystem::path data;
  Switches switches;
};

}  // namespace qv::app
