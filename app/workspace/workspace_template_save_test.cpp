// Saving a template as new: stems, the free-name search (to its 64-bit end),
// create-new files that never overwrite, and the stored name in the file.
#include "app/workspace/workspace_template_save.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

TEST(WorkspaceTemplateSave, Stems) {
  const std::pair<const char*, const char*> cases[] = {
      {"Daily", "Daily"},         {"  Daily  ", "Daily"},        {"My/Layout: 1", "My_Layout_ 1"},
      {"Daily-+4", "Daily-_4"},   {"", "untitled"},              {"   ", "untitled"},
      {"日内 布局", "日内 布局"}, {"a\tb", "a_b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(template_file_stem(in), out) << in;
}

TEST(WorkspaceTemplateSave, FreeNames) {
  std::set<std::string> taken_names;
  const auto taken = [&](const std::string& s) { return taken_names.contains(s); };
  const std::pair<const char*, const char*> cases[] = {
      {"Daily", "Daily-2"},   {"Daily-2", "Daily-3"},  {"Daily-1", "Daily-1-2"}, {"Daily-0", "Daily-0-2"},
      {"Daily-", "Daily--2"}, {"-5", "-5-2"},          {"Daily-x", "Daily-x-2"},
      {"D-1234567890123456789012345", "D-1234567890123456789012345-2"},
  };
  for (const auto& [stem, next] : cases) EXPECT_EQ(template_free_name(stem, taken), next) << stem;
  taken_names = {"Daily-3"};
  EXPECT_EQ(template_free_name("Daily-2", taken), "Daily-4");
  // At the end of the 64-bit numbers the search stops with no name.
  EXPECT_EQ(template_free_name("Daily-18446744073709551615", taken), std::nullopt);
  EXPECT_EQ(template_free_name("Daily-18446744073709551614", [](const std::string&) { return true; }), std::nullopt);
}

TEST(WorkspaceTemplateSave, CreatesNewFilesAndNeverOverwrites) {
  testing::TempDir dir;
  const auto folder = dir.path() / "data" / "workspace_templates";
  const auto body = [](std::string_view name) -> std::expected<std::string, std::string> {
    return "{\n  \"name\": \"" + std::string(name) + "\"\n}";
  };
  EXPECT_EQ(save_workspace_template_as_new(folder, "Daily", body), "Daily");
  EXPECT_EQ(save_workspace_template_as_new(folder, "Daily", body), "Daily-2");
  EXPECT_EQ(save_workspace_template_as_new(folder, "Daily-2", body), "Daily-3");
  EXPECT_EQ(save_workspace_template_as_new(folder, "", body), "untitled");
  EXPECT_EQ(save_workspace_template_as_new(folder, " ", body), "untitled-2");
  EXPECT_EQ(testing::file_text(folder / "Daily.json"), "{\n  \"name\": \"Daily\"\n}");
  EXPECT_EQ(testing::file_text(folder / "Daily-2.json"), "{\n  \"name\": \"Daily-2\"\n}");

  const auto failing = [](std::string_view) -> std::expected<std::string, std::string> {
    return std::unexpected(std::string("cannot serialise"));
  };
  EXPECT_EQ(save_workspace_template_as_new(folder, "Other", failing), std::unexpected(std::string("cannot serialise")));
  EXPECT_FALSE(std::filesystem::exists(folder / "Other.json"));

  // A plain file where the folder should be: the I/O error is returned.
  std::ofstream(dir.path() / "blocked") << "x";
  EXPECT_FALSE(save_workspace_template_as_new(dir.path() / "blocked" / "t", "A", body));
}

}  // namespace
}  // namespace qv::app
