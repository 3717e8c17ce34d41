#include "platform/data_dirs.hpp"

#include <gtest/gtest.h>

#include "platform/scoped_env.hpp"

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

}  // namespace
}  // namespace qv::platform
