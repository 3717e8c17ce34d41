// Temporary widget memory: typed entries, per-context lifetime, quick editors.
#include "renderer/ui/temp_memory.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/headless_imgui.hpp"

namespace qv::renderer {
namespace {

TEST(TempMemory, IdsAreStableNonZeroAndDerivedIdsDiffer) {
  EXPECT_EQ(temp_id("indicator_catalog_search"), temp_id("indicator_catalog_search"));
  EXPECT_NE(temp_id("a"), temp_id("b"));
  EXPECT_NE(temp_id(temp_id("dialog"), "tab"), temp_id(temp_id("other"), "tab"));
  EXPECT_NE(temp_id(""), 0u);
}

TEST(TempMemory, OneIdHoldsValuesOfDifferentTypesSideBySide) {
  TempMemory mem;
  const TempId id = temp_id("x");
  mem.insert(id, true);
  mem.insert(id, std::string("draft"));
  EXPECT_EQ(mem.get<bool>(id), true);
  EXPECT_EQ(mem.get<std::string>(id), "draft");
  mem.remove<bool>(id);
  EXPECT_EQ(mem.get<bool>(id), std::nullopt);
  EXPECT_EQ(mem.get<std::string>(id), "draft");
  EXPECT_EQ(mem.get_or<int>(id, 2), 2) << "absent reads as the caller's default";
}

TEST(TempMemory, BelongsToItsContextAndGoesWithIt) {
  auto* first = new platform::HeadlessImGui();
  temp_memory().insert(temp_id("k"), 7);
  EXPECT_EQ(temp_memory(first->context()).get<int>(temp_id("k")), 7);
  {
    platform::HeadlessImGui second;
    EXPECT_EQ(temp_memory().get<int>(temp_id("k")), std::nullopt) << "a new context starts empty";
  }
  ImGui::SetCurrentContext(first->context());
  delete first;
  platform::HeadlessImGui third;  // may reuse the address of the first
  EXPECT_EQ(temp_memory().get<int>(temp_id("k")), std::nullopt);
}

TEST(TempMemory, AnyQuickEditorOpen) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string_view, bool>> flags;
    bool open;
  };
  const Case cases[] = {
      {"all absent", {}, false},
      {"one present and false", {{"tick", false}}, false},
      {"lookback alone true", {{"lookback", true}}, true},
      {"timeframe true, others false", {{"tf", true}, {"renko", false}}, true},
  };
  for (const Case& c : cases) {
    TempMemory mem;
    for (auto [editor, v] : c.flags) mem.insert(quick_editor_open_id(editor), v);
    EXPECT_EQ(any_quick_editor_open(mem), c.open) << c.name;
  }
  EXPECT_EQ(quick_editor_open_id("lookback"), temp_id("quick_lookback_editor_open"));
}

TEST(TempMemory, QuickEditorWriteBackKeepsAnErrorOnlyWhileOpen) {
  TempMemory mem;
  write_back_quick_editor(mem, "tick", true, "12", std::string("必须为正整数"));
  EXPECT_EQ(mem.get<std::string>(temp_id("quick_tick_err")), "必须为正整数");
  EXPECT_EQ(mem.get<std::string>(temp_id("quick_tick_draft")), "12");
  write_back_quick_editor(mem, "tick", false, "12", std::string("必须为正整数"));
  EXPECT_EQ(mem.get<std::string>(temp_id("quick_tick_err")), std::nullopt) << "closed: no error entry remains";
  EXPECT_EQ(mem.get<bool>(temp_id("quick_tick_editor_open")), false);
  write_back_quick_editor(mem, "tick", true, "", std::string("x"));
  write_back_quick_editor(mem, "tick", true, "5", std::nullopt);
  EXPECT_EQ(mem.get<std::string>(temp_id("quick_tick_err")), std::nullopt) << "open without error";
}

}  // namespace
}  // namespace qv::renderer
