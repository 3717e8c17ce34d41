// The application started on a partly damaged saved state, in a real window
// under the X server of the test run: the kill switch comes back engaged,
// its notice is drawn, and the state written at the end reads back to the
// same state after a restart.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstring>
#include <filesystem>

#include "app/app.hpp"
#include "app/app_frame.hpp"
#include "app/app_window_test_support.hpp"
#include "app/state/state.hpp"
#include "base/files.hpp"
#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// Whether the last rendered frame holds a draw list of the window `name`.
bool window_drawn(const char* name) {
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr) return false;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    if (list->_OwnerName != nullptr && std::strcmp(list->_OwnerName, name) == 0 && list->VtxBuffer.Size > 0) {
      return true;
    }
  }
  return false;
}

class AppStateTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Switches switches = fresh_folder_switches(dir.path());
  fs::path state_file = dir.path() / "data" / "saved-state.json";

  AppStateTest() {
    fs::create_directories(dir.path() / "cache");
    fs::create_directories(dir.path() / "data");
    switches.local = "1";
  }

  // Starts the application, runs a few frames, writes the state as at the
  // end and returns what the file then holds. `seen` is called after the
  // frames, with the application still open.
  template <class Seen>
  State run_once(Seen&& seen) {
    auto window = open_hidden_window(1200, 680);
    if (!window) return State();
    WindowFrameHost host(*window, 0.25, system_clock());
    auto app = std::make_unique<App>(host, quiet_app_options(switches));
    for (int i = 0; i < 3; ++i) {
      if (i > 0) window->swap();
      run_app_frame(*window, *app, host);
    }
    seen(*app);
    app->on_drop();
    auto written = read_state_text(testing::file_text(state_file));
    EXPECT_TRUE(written) << written.error();
    return written ? *written : State{};
  }
};

TEST_F(AppStateTest, ASalvagedStateStartsWithTheKillSwitchEngagedAndSurvivesARestart) {
  auto tree = nlohmann::ordered_json::parse(
      testing::file_text(testing::source_path("app/state/testdata/realistic_state.json")));
  tree["lighter_pending_commands"] = "not a journal";
  tree["open_tabs"] = nlohmann::json::array();
  tree["active_tab"] = 0;
  const std::string original = tree.dump(2);
  ASSERT_TRUE(atomic_replace(state_file, original));

  const State first = run_once([&](App& app) {
    EXPECT_TRUE(app.session().live_writes_blocked);
    EXPECT_NE(app.session().state_notice.find("lighter_pending_commands"), std::string::npos);
    EXPECT_TRUE(window_drawn("##saved_state_notice")) << "the notice is on screen";
  });
  EXPECT_EQ(testing::file_text(dir.path() / "data" / "saved-state_old.json"), original);
  EXPECT_TRUE(first.kill_switch_engaged());
  EXPECT_TRUE(first.lighter_pending_commands.empty());
  EXPECT_EQ(first.paper_account.name, "主账户");
  EXPECT_TRUE(first.main_window.has_value()) << "the geometry comes from the window";

  const State second = run_once([&](App& app) {
    EXPECT_FALSE(app.session().live_writes_blocked) << "a clean file holds nothing back";
    EXPECT_TRUE(app.session().state_notice.empty());
    EXPECT_FALSE(window_drawn("##saved_state_notice"));
  });
  EXPECT_EQ(second, first);
  EXPECT_TRUE(second.kill_switch_engaged());
}

}  // namespace
}  // namespace qv::app
