// For the tests that drive the application: options whose diagnostic logs
// are all switched off (so that a test leaves no log file behind), and for
// those without a window a frame host that records nothing and the
// environment of a fresh data folder under the test's temporary folder, past
// the sign-in gate (local mode) and without a fixture scenario.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "app/app.hpp"
#include "base/offline.hpp"
#include "platform/footprint_profile.hpp"
#include "platform/pipeline_log.hpp"
#include "platform/scoped_env.hpp"

namespace qv::app {

inline DiagnosticLogs quiet_diagnostic_logs() {
  static platform::FootprintProfileLog profile(false, {});
  static platform::PipelineLog kline(platform::kKlineHistoryLogKind, false, {});
  static platform::PipelineLog footprint(platform::kFootprintPipelineLogKind, false, {});
  return {&profile, &kline, &footprint, nullptr};
}

inline App::Options quiet_app_options() {
  App::Options options;
  options.logs = quiet_diagnostic_logs();
  return options;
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
  explicit HeadlessAppEnv(const std::filesystem::path& root)
      : data(root / "data"),
        data_env("LANTERNWICK_DATA_PATH", data.string()),
        cache("XDG_CACHE_HOME", (root / "cache").string()) {}
  // A fixture scenario takes the whole process offline.
  ~HeadlessAppEnv() { set_network_offline(false); }
  HeadlessAppEnv(const HeadlessAppEnv&) = delete;
  HeadlessAppEnv& operator=(const HeadlessAppEnv&) = delete;

  std::filesystem::path data;
  platform::ScopedEnv data_env;
  platform::ScopedEnv cache;
  platform::ScopedEnv fixture{"QUORVANE_FIXTURE", std::nullopt};
  platform::ScopedEnv local{"QUORVANE_LOCAL", "1"};
  platform::ScopedEnv data_mode{"QUORVANE_DATA", std::nullopt};
  platform::ScopedEnv perf{"QUORVANE_PERF_BASELINE", std::nullopt};
};

}  // namespace qv::app
