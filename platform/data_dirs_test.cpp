#include "platform/data_dirs.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/scoped_env.hpp"
#include "testing/temp_dir.hpp"

namespace qv::platform {
namespace {

TEST(DataDirs, OverrideIsUsedAsGivenAndSubPathsJoin) {
  ScopedEnv data("LANTERNWICK_DATA_PATH", "/srv/q");
  EXPECT_EQ(data_path("saved-state.json"), std::filesystem::path("/srv/q/saved-state.json"));
  EXPECT_EQ(data_path(), std::filesystem::path("/srv/q"));
  // An absolute sub-path replaces the base.
  EXPECT_EQ(data_path("/etc/x"), std::filesystem::path("/etc/x"));
  ScopedEnv relative("LANTERNWICK_DATA_PATH", "rel");
  EXPECT_EQ(data_path("a"), std::filesystem::path("rel/a"));
}

TEST(DataDirs, PerUserFoldersAndTheirFallbacks) {
  ScopedEnv data("LANTERNWICK_DATA_PATH", std::nullopt);
  ScopedEnv xdg_data("XDG_DATA_HOME", "/x/data");
  ScopedEnv xdg_cache("XDG_CACHE_HOME", "/x/cache");
  EXPECT_EQ(data_path(), std::filesystem::path("/x/data/lanternwick"));
  EXPECT_EQ(cache_path("symbol-icons"), std::filesystem::path("/x/cache/quorvane/symbol-icons"));
  {
    // Relative XDG values are ignored; HOME gives the defaults.
    ScopedEnv d("XDG_DATA_HOME", "relative");
    ScopedEnv c("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(data_path(), std::filesystem::path("/home/u/.local/share/lanternwick"));
    EXPECT_EQ(cache_path(), std::filesystem::path("/home/u/.cache/quorvane"));
  }
  {
    ScopedEnv d("XDG_DATA_HOME", std::nullopt);
    ScopedEnv c("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(data_path("f"), std::filesystem::path("./lanternwick/f"));
    EXPECT_EQ(cache_path(), std::filesystem::current_path() / "quorvane");
  }
}

TEST(DataDirs, OverrideThatIsNotUtf8FallsThrough) {
  ScopedEnv data("LANTERNWICK_DATA_PATH", std::string("/q\xff"));
  ScopedEnv xdg_data("XDG_DATA_HOME", "/x/data");
  EXPECT_EQ(data_path(), std::filesystem::path("/x/data/lanternwick"));
}

// The pictures folder of the user-dirs file, else HOME/Pictures when it
// exists, else the data directory's "screenshots" folder (not created).
TEST(DataDirs, ScreenshotFolder) {
  qv::testing::TempDir dir;
  const auto home = dir.path() / "home";
  const auto config = dir.path() / "config";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(config);
  ScopedEnv h("HOME", home.string());
  ScopedEnv c("XDG_CONFIG_HOME", config.string());
  ScopedEnv data("LANTERNWICK_DATA_PATH", (dir.path() / "data").string());

  EXPECT_EQ(screenshot_dir(), dir.path() / "data" / "screenshots");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
  std::filesystem::create_directories(home / "Pictures");
  EXPECT_EQ(screenshot_dir(), home / "Pictures");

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
    EXPECT_EQ(screenshot_dir(), k.expected) << k.line;
  }
}

}  // namespace
}  // namespace qv::platform
