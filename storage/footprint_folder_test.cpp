#include "storage/footprint_folder.hpp"
#include "storage/fs_test_support.hpp"

#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::storage {
namespace {

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A footprint folder with one per-day folder of cached bars and one plain file.
struct Folder {
  testing::TempDir tmp;
  fs::path root = tmp.path() / "footprints";
  Folder(const std::optional<std::string>& version) {
    fs::create_directories(root / "BinanceLinear__BTCUSDT__M1" / "2024-05-01");
    write_text(root / "BinanceLinear__BTCUSDT__M1" / "2024-05-01" / "bars.bin", "x");
    write_text(root / "notes.txt", "keep");
    if (version) write_text(root / "aggregation-version", *version);
  }
};

TEST(FootprintAggregationVersion, OtherVersionsWipeTheCachedBarsAndRecordTwo) {
  struct Case {
    std::optional<std::string> version;
    bool kept;
  };
  for (const Case& c : {Case{"2", true}, Case{"+2 ", true}, Case{" 2\n", true}, Case{"1", false}, Case{"", false},
                        Case{"two", false}, Case{"22", false}, Case{"-2", false}, Case{std::nullopt, false}}) {
    Folder f(c.version);
    ASSERT_TRUE(ensure_footprint_aggregation_version(f.root)) << c.version.value_or("(none)");
    EXPECT_EQ(fs::exists(f.root / "BinanceLinear__BTCUSDT__M1"), c.kept) << c.version.value_or("(none)");
    EXPECT_TRUE(fs::exists(f.root / "notes.txt")) << "plain files stay";
    EXPECT_EQ(testing::file_text(f.root / "aggregation-version"), c.kept ? *c.version : "2");
  }
}

TEST(FootprintAggregationVersion, AReadErrorRemovesNothing) {
  Folder f("1");
  test_support::ScriptedFs fs;
  fs.fails = [](FsOp op, const fs::path& p) { return op == FsOp::Open && p.filename() == "aggregation-version"; };
  auto r = ensure_footprint_aggregation_version(f.root, fs);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string().rfind("io: ", 0), 0u);
  EXPECT_TRUE(fs::exists(f.root / "BinanceLinear__BTCUSDT__M1"));
}

TEST(FootprintFolder, OpenCreatesTheFolderAndFailsWhenTheVersionCannotBeWritten) {
  testing::TempDir tmp;
  auto opened = FootprintFolder::open(tmp.path() / "a" / "footprints");
  ASSERT_TRUE(opened);
  EXPECT_EQ(testing::file_text(tmp.path() / "a" / "footprints" / "aggregation-version"), "2");
  EXPECT_TRUE(opened->write_stamps().lock()->empty());

  test_support::ScriptedFs fs;
  fs.fails = [](FsOp op, const fs::path&) { return op == FsOp::Rename; };
  EXPECT_FALSE(FootprintFolder::open(tmp.path() / "b", fs));
}

}  // namespace
}  // namespace qv::storage
