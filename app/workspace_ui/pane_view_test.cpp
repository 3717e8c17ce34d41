// The pane view's rules (split extents, drop sides and highlights) and the
// view itself on a headless ImGui context: gutter drags, drops of a dragged
// pane (payload given directly), the no-drop switch and the frame step's
// focus and action hand-over.
#include "app/workspace_ui/pane_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "app/pane/pane_content_store.hpp"
#include "app/workspace_ui/pane_frame_step.hpp"
#include "platform/headless_imgui.hpp"

namespace qv::app {
namespace {

using domain::DockSide;
using renderer::PaneRect;

TEST(PaneViewRules, SplitExtents) {
  struct Case {
    float extent, ratio, first;
  };
  const Case cases[] = {
      {1000, 0.01f, 120},  // each child keeps 120 points
      {1000, 0.5f, 500},  {1000, 0.99f, 879},
      {200, 0.5f, 79},     // too small: the second keeps 120
      {200, 0.9f, 79},    {100, 0.5f, 0},
      {1000, NAN, 500},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(split_first_extent(c.extent, c.ratio), c.first) << c.extent << " " << c.ratio;
}

TEST(PaneViewRules, DropSidesAndHighlights) {
  struct Case {
    float u, v;
    DockSide side;
  };
  const Case cases[] = {
      {0.2f, 0.5f, DockSide::Left},  {0.3f, 0.5f, DockSide::Swap},   {0.5f, 0.5f, DockSide::Swap},
      {0.1f, 0.1f, DockSide::Left},  // left wins the tie with top
      {0.9f, 0.9f, DockSide::Right}, {0.5f, 0.9f, DockSide::Bottom}, {0.5f, 0.05f, DockSide::Top},
      {0.24f, 0.5f, DockSide::Left}, {-3.0f, 0.5f, DockSide::Left},
  };
  for (const Case& c : cases) EXPECT_EQ(drop_side(c.u, c.v), c.side) << c.u << "," << c.v;

  const PaneRect f{100, 100, 300, 200};
  const PaneRect centre = drop_highlight(f, DockSide::Swap);
  EXPECT_FLOAT_EQ(centre.x0, 100 + 28 + 3);
  EXPECT_FLOAT_EQ(centre.y1, 200 - 14 - 3);
  const PaneRect right = drop_highlight(f, DockSide::Right);
  EXPECT_FLOAT_EQ(right.x0, 203);
  EXPECT_FLOAT_EQ(right.x1, 297);
  EXPECT_EQ(drop_side_label(DockSide::Bottom), "停靠到下方");
  EXPECT_FALSE(drop_action({1}, {1}, DockSide::Left));
  EXPECT_TRUE(std::holds_alternative<renderer::SwapPanes>(*drop_action({0}, {1}, DockSide::Swap)));
}

TEST(PaneViewRules, NeutralColourAndBasisLabels) {
  EXPECT_EQ(pane_neutral_color(IM_COL32(100, 200, 255, 255), true), IM_COL32(55, 110, 140, 140));
  EXPECT_EQ(pane_neutral_color(IM_COL32(100, 200, 255, 255), false), IM_COL32(35, 70, 89, 89));
  domain::Pane candles = domain::default_chart_pane(domain::default_pane_ticker());
  EXPECT_EQ(pane_basis_label(*candles.as_leaf()), "15m");
  domain::pane_set_basis(candles, domain::Basis{domain::TickCount{500}});
  EXPECT_EQ(pane_basis_label(*candles.as_leaf()), "500T");
  const domain::Pane ladder = domain::pane_new_content(domain::ContentKind::Ladder, domain::default_pane_ticker(), {});
  EXPECT_EQ(pane_basis_label(*ladder.as_leaf()), "");
}

domain::Pane view_chart(std::uint64_t id) {
  domain::Pane p = domain::default_chart_pane(domain::default_pane_ticker());
  p.as_leaf()->settings.pane_id = id;
  return p;
}

class PaneViewTest : public ::testing::Test {
 protected:
  platform::HeadlessImGui imgui_{1000, 600};
  PaneContext context;
  std::vector<PanePath> drawn;
  std::optional<PanePath> payload;  // a pane being dragged this frame

  PaneViewTest() { ImGui::Render(); }  // close the frame the context began with
  ~PaneViewTest() override { ImGui::NewFrame(); }  // leave a frame open for the teardown

  PaneViewOutput frame(const domain::Pane& root, ImVec2 mouse, bool down, const PaneBodyFn* body = nullptr) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 600));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("workspace", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    if (payload && ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceExtern)) {
      ImGui::SetDragDropPayload(kPanePathPayload, payload->data(), payload->size());
      ImGui::EndDragDropSource();
    }
    PaneViewOutput out;
    drawn.clear();
    const PaneBodyFn record = [&](const PaneLeafView& v, PaneViewOutput&) { drawn.push_back(v.path); };
    draw_pane_tree(root, context, PaneViewColors{IM_COL32(0, 128, 255, 255), IM_COL32(60, 60, 60, 255), 0},
                   PaneRect{0, 0, 1000, 600}, body ? *body : record, out);
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::Render();
    return out;
  }
};

TEST_F(PaneViewTest, GutterDragAppendsTheRatioChange) {
  const domain::Pane root = domain::Pane::split(domain::Axis::Vertical, 0.5f, view_chart(1), view_chart(2));
  frame(root, ImVec2(500, 300), false);  // hover the gutter
  EXPECT_EQ(drawn, (std::vector<PanePath>{{0}, {1}}));
  frame(root, ImVec2(500, 300), true);   // press
  PaneViewOutput out = frame(root, ImVec2(550, 300), true);  // drag by 50 of 1000
  ASSERT_EQ(out.ratio_changes.size(), 1u);
  EXPECT_EQ(out.ratio_changes[0].path, PanePath{});
  EXPECT_NEAR(out.ratio_changes[0].change, 0.05f, 1e-6);
  out = frame(root, ImVec2(550, 300), true);  // no movement: nothing
  EXPECT_TRUE(out.ratio_changes.empty());
  frame(root, ImVec2(550, 300), false);
  // The pointer over a pane away from the gutter drags nothing.
  frame(root, ImVec2(200, 300), true);
  out = frame(root, ImVec2(260, 300), true);
  EXPECT_TRUE(out.ratio_changes.empty());
}

TEST_F(PaneViewTest, AnEmptySideLeavesTheWholeAreaToTheOther) {
  const domain::Pane root = domain::Pane::split(domain::Axis::Vertical, 0.5f, domain::Pane::starter(), view_chart(2));
  std::vector<PaneRect> rects;
  const PaneBodyFn body = [&](const PaneLeafView& v, PaneViewOutput&) { rects.push_back(v.rect); };
  frame(root, ImVec2(-1, -1), false, &body);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].x0, 0);
  EXPECT_FLOAT_EQ(rects[0].x1, 1000);
}

TEST_F(PaneViewTest, DropsSwapOrDockAndNeverOnItself) {
  const domain::Pane root = domain::Pane::split(domain::Axis::Vertical, 0.5f, view_chart(1), view_chart(2));
  struct Case {
    ImVec2 at;
    std::optional<DockSide> side;  // none: a swap
  };
  // The right pane spans x 501 … 1000.
  const Case cases[] = {{ImVec2(501 + 0.2f * 499, 300), DockSide::Left},
                        {ImVec2(501 + 0.3f * 499, 300), std::nullopt},
                        {ImVec2(750, 580), DockSide::Bottom}};
  for (const Case& c : cases) {
    payload = PanePath{0};
    EXPECT_TRUE(frame(root, c.at, true).actions.empty()) << "a preview appends nothing";
    frame(root, c.at, true);
    const PaneViewOutput out = frame(root, c.at, false);
    ASSERT_EQ(out.actions.size(), 1u);
    if (c.side) {
      const auto& dock = std::get<renderer::DockPane>(out.actions[0]);
      EXPECT_EQ(dock.side, *c.side);
      EXPECT_EQ(dock.dragged, PanePath{0});
      EXPECT_EQ(dock.target, PanePath{1});
    } else {
      EXPECT_EQ(std::get<renderer::SwapPanes>(out.actions[0]).target, PanePath{1});
    }
    payload.reset();
    frame(root, c.at, false);
  }
  // Over itself, or with the no-drop switch on: nothing.
  for (bool no_drop : {false, true}) {
    context.no_drop = no_drop;
    payload = no_drop ? PanePath{0} : PanePath{1};
    frame(root, ImVec2(700, 300), true);
    frame(root, ImVec2(700, 300), true);
    EXPECT_TRUE(frame(root, ImVec2(700, 300), false).actions.empty());
    payload.reset();
    frame(root, ImVec2(700, 300), false);
  }
}

TEST_F(PaneViewTest, FrameStepFeedsBodiesAndAClickFocusesThePane) {
  domain::Pane root = domain::Pane::split(domain::Axis::Vertical, 0.5f, view_chart(1), view_chart(2));
  PaneContentStore store;
  PaneFrameInput input;
  const PaneBodyFn body = [&](const PaneLeafView& v, PaneViewOutput& o) { pane_frame_step(store, v, input, o); };
  frame(root, ImVec2(-1, -1), false, &body);
  ASSERT_EQ(store.by_path.size(), 2u);
  renderer::PaneContent* left = store.by_path.at(PanePath{0}).body.get();
  frame(root, ImVec2(-1, -1), false, &body);
  EXPECT_EQ(store.by_path.at(PanePath{0}).body.get(), left) << "the body stays";
  frame(root, ImVec2(700, 300), false, &body);  // hover
  PaneViewOutput out = frame(root, ImVec2(700, 300), true, &body);
  const PaneViewOutput release = frame(root, ImVec2(700, 300), false, &body);
  out.actions.insert(out.actions.end(), release.actions.begin(), release.actions.end());
  ASSERT_EQ(out.actions.size(), 1u);
  EXPECT_EQ(std::get<renderer::FocusPane>(out.actions[0]).path, PanePath{1});
  // A focused pane's click asks for nothing more.
  context.focused = PanePath{1};
  frame(root, ImVec2(700, 300), true, &body);
  EXPECT_TRUE(frame(root, ImVec2(700, 300), false, &body).actions.empty());
}

}  // namespace
}  // namespace qv::app
