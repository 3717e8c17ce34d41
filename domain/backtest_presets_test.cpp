#include "domain/backtest_presets.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace qv::domain {
namespace {

using nlohmann::json;

void write_presets_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(BacktestPresetsFileText, ObjectAndArrayForms) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> version;  // none: fails
    std::size_t presets = 0;
  };
  const Case cases[] = {
      {R"({"presets": []})", 1},
      {"[]", 1},
      {R"({"schema_version": 2, "presets": [], "extra": {"a": 1}})", 2},
      {R"([3, [{"name": "a"}, {"name": "b"}]])", 3, 2},
      {R"({"schema_version": 4})", 4},
      {" {} \n", 1},
      {R"({"presets": [], "presets": []})", std::nullopt},
      {"[1, [], 2]", std::nullopt},
      {R"({"presets": []} x)", std::nullopt},
      {"5", std::nullopt},
      {R"({"schema_version": -1})", std::nullopt},
  };
  for (const Case& c : cases) {
    auto read = BacktestPresetsFile::deserialize(c.text);
    ASSERT_EQ(read.has_value(), c.version.has_value()) << c.text;
    if (!read) continue;
    EXPECT_EQ(read->schema_version, *c.version) << c.text;
    EXPECT_EQ(read->presets.size(), c.presets) << c.text;
  }
  EXPECT_EQ(
      BacktestPresetsFile::deserialize(R"({"presets": [], "presets": []})").error().find("duplicate field `presets`") !=
          std::string::npos,
      true);
}

TEST(BacktestPresetsFiles, MissingFileIsSilentAndSavedListReadsBack) {
  qv::testing::TempDir dir;
  BacktestPresetsLoad none = load_backtest_presets(dir.path());
  EXPECT_TRUE(none.presets.empty());
  EXPECT_FALSE(none.notice);
  const std::vector<json> presets{json{{"name", "均线"}, {"capital", 1000.5}}};
  ASSERT_TRUE(save_backtest_presets(dir.path(), presets));
  const BacktestPresetsLoad back = load_backtest_presets(dir.path());
  EXPECT_EQ(back.presets, presets);
  EXPECT_FALSE(back.notice);
  EXPECT_EQ(json::parse(qv::testing::file_text(dir.path() / kBacktestPresetsFileName))["schema_version"], 1);
}

// A file that does not parse is kept under a backup name, a notice is given,
// and saving afterwards never replaces the original bytes.
TEST(BacktestPresetsFiles, UnparsableFileIsBackedUpWithANotice) {
  qv::testing::TempDir dir;
  const auto path = dir.path() / kBacktestPresetsFileName;
  const std::string damaged = R"({"presets": [], "presets": []})";
  write_presets_text(path, damaged);
  const BacktestPresetsLoad loaded = load_backtest_presets(dir.path());
  EXPECT_TRUE(loaded.presets.empty());
  ASSERT_TRUE(loaded.notice);
  EXPECT_EQ(qv::testing::file_text(dir.path() / "backtest-presets_old.json"), damaged);
  ASSERT_TRUE(save_backtest_presets(dir.path(), std::vector<json>{json{{"name", "new"}}}));
  EXPECT_EQ(qv::testing::file_text(dir.path() / "backtest-presets_old.json"), damaged);

  // An unreadable file appearing before a save (a newer version wrote it) is
  // backed up too, next to the first backup.
  const std::string newer = R"({"schema_version": 9, "presets": 7})";
  write_presets_text(path, newer);
  ASSERT_TRUE(save_backtest_presets(dir.path(), {}));
  EXPECT_EQ(qv::testing::file_text(dir.path() / "backtest-presets_old_2.json"), newer);
  EXPECT_EQ(load_backtest_presets(dir.path()).presets.size(), 0u);
}

}  // namespace
}  // namespace qv::domain
