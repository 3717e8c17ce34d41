#include "platform/data_dirs.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.hpp"

namespace qv::platform {
namespace {

TEST(DataDirs, OverrideIsUsedAsGivenAndSubPathsJoin) {
  Switches s;
  s.lanternwick_data_path = "/srv/q";
  s.xdg_data_home = "/x/data";
  EXPECT_EQ(data_path(s, "saved-state.json"), std::filesystem::path("/srv/q/saved-state.json"));
  EXPECT_EQ(data_path(s), std::filesystem::path("/srv/q"));
  // An absolute sub-path replaces the base.
  EXPECT_EQ(data_path(s, "/etc/x"), std::filesystem::path("/etc/x"));
  s.lanternwick_data_path = "rel";
  EXPECT_EQ(data_path(s, "a"), std::filesystem::path("rel/a"));
}

TEST(DataDirs, PerUserFoldersAndTheirFallbacks) {
  Switches s;
  s.xdg_data_home = "/x/data";
  s.xdg_cache_home = "/x/cache";
  s.home = "/home/u";
  EXPECT_EQ(data_path(s), std::filesystem::path("/x/data/lanternwick"));
  EXPECT_EQ(cache_path(s, "symbol-icons"), std::filesystem::path("/x/cache/quorvane/symbol-icons"));
  // Relative XDG values are ignored; HOME gives the defaults.
  s.xdg_data_home = "relative";
  s.xdg_cache_home.reset();
  EXPECT_EQ(data_path(s), std::filesystem::path("/home/u/.local/share/lanternwick"));
  EXPECT_EQ(cache_path(s), std::filesystem::path("/home/u/.cache/quorvane"));
  const Switches none;
  EXPECT_EQ(data_path(none, "f"), std::filesystem::path("./lanternwick/f"));
  EXPECT_EQ(cache_path(none), std::filesystem::current_path() / "quorvane");
}

TEST(DataDirs, OverrideThatIsNotUtf8FallsThrough) {
  Switches s;
  s.lanternwick_data_path = std::string("/q\xff");
  s.xdg_data_home = "/x/data";
  EXPECT_EQ(data_path(s), std::filesystem::path("/x/data/lanternwick"));
}

// The pictures folder of the user-dirs file, else HOME/Pictures when it
// exists, else the data directory's "screenshots" folder (not created).
TEST(DataDirs, ScreenshotFolder) {
  qv::testing::TempDir dir;
  const auto home = dir.path() / "home";
  const auto config = dir.path() / "config";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(config);
  Switches s;
  s.home = home.string();
  s.xdg_config_home = config.string();
  s.lanternwick_data_path = (dir.path() / "data").string();

  EXPECT_EQ(screenshot_dir(s), dir.path() / "data" / "screenshots");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
  std::filesystem::create_directories(home / "Pictures");
  EXPECT_EQ(screenshot_dir(s), home / "Pictures");

  struct Case {
    const char* line;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", home / "Bilder"},
      {"XDG_PICTURES_DIR=\"/media/shots\"", "/media/shots"},
      {"XDG_PICTURES_DIR=\"relative\"", home / "Pictures"},
      {"# XDG_PICTURES_DIR=\"/media/shots\"", home / "Pictures"},
  };
  for (const Case& k : cases) {
    std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << k.line << "\n";
    EXPECT_EQ(screenshot_dir(s), k.expected) << k.line;
  }
}

}  // namespace
}  // namespace qv::platform
