// The notice list: push, keyed update and expiry rules with explicit
// instants, the palette arithmetic, and the stack's layout on a headless
// ImGui context.
#include "renderer/ui/notices.hpp"

#include <gtest/gtest.h>

#include "renderer/ui/frame_driver_test_support.hpp"

namespace qv::renderer {
namespace {

using namespace std::chrono_literals;
using testing::FrameDriver;

const Clock::Instant t0{std::chrono::hours(1)};

std::vector<std::string> texts(const Toasts& t) {
  std::vector<std::string> out;
  for (const Toast& n : t.items()) out.push_back(n.text);
  return out;
}

TEST(Toasts, DuplicatePushIsDroppedWithoutRestartingTheFirst) {
  Toasts t;
  t.push(ToastKind::Warning, "x", t0);
  t.push(ToastKind::Warning, "x", t0 + 3s);
  ASSERT_EQ(t.items().size(), 1u);
  EXPECT_EQ(t.items()[0].created, t0);
  EXPECT_EQ(t.items()[0].id, 1u) << "the first notice ever made has id 1";
  t.push(ToastKind::Error, "x", t0 + 3s);
  EXPECT_EQ(t.items().size(), 2u) << "another kind with the same text is a new notice";
  EXPECT_EQ(t.next_id(), 2u);
}

TEST(Toasts, SixthPushDropsTheOldestWhateverItIs) {
  Toasts t;
  t.upsert_keyed("k", ToastKind::Error, "keyed", t0);
  for (int i = 1; i <= 5; ++i) t.push(ToastKind::Info, std::to_string(i), t0);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  t.remove_ids(std::vector<std::uint64_t>{2});
  t.push(ToastKind::Info, "6", t0);
  EXPECT_EQ(t.items().back().id, 7u) << "ids keep increasing after removals";
}

TEST(Toasts, KeyedUpdateKeepsIdAndPlaceAndRestartsTheLifetime) {
  Toasts t;
  t.push(ToastKind::Info, "a", t0);
  t.upsert_keyed("kline-history:BTCUSDT/1m", ToastKind::Info, "下载 10%", t0);
  t.push(ToastKind::Info, "b", t0);
  t.upsert_keyed("kline-history:BTCUSDT/1m", ToastKind::Error, "下载失败", t0 + 4s);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"a", "下载失败", "b"}));
  EXPECT_EQ(t.items()[1].id, 2u);
  EXPECT_EQ(t.items()[1].kind, ToastKind::Error);
  t.remove_expired(t0 + 15s);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"下载失败"})) << "12 s from the update";
  t.remove_expired(t0 + 16s);
  EXPECT_TRUE(t.items().empty());
  t.upsert_keyed("x", ToastKind::Info, "same", t0);
  t.upsert_keyed("y", ToastKind::Info, "same", t0);
  EXPECT_EQ(t.items().size(), 2u) << "keyed notices skip the equal-text check";
}

TEST(Toasts, ExpiryCountsWholeSeconds) {
  struct Case {
    ToastKind kind;
    Clock::Duration age;
    bool alive;
  };
  const Case cases[] = {
      {ToastKind::Success, 4999ms, true}, {ToastKind::Success, 5s, false},   {ToastKind::Info, 5s, false},
      {ToastKind::Warning, 4s, true},     {ToastKind::Error, 11999ms, true}, {ToastKind::Error, 12s, false},
  };
  for (const Case& c : cases) {
    Toasts t;
    t.push(c.kind, "n", t0);
    t.remove_expired(t0 + c.age);
    EXPECT_EQ(t.items().size(), c.alive ? 1u : 0u) << static_cast<int>(c.kind) << " " << c.age.count();
  }
}

TEST(NoticePalette, MixesTheAccentIntoThePanelAndSeparator) {
  ThemeVisuals v;
  v.dark = true;
  v.panel_fill = rgba(27, 27, 27);
  v.noninteractive.bg_stroke.color = rgba(60, 60, 60);
  v.active.fg_stroke.color = rgba(240, 240, 240);
  v.warning_fg = rgba(255, 143, 0);
  const NoticeColors s = notice_palette(v, ToastKind::Success);
  EXPECT_EQ(s.accent, rgba(72, 190, 124));
  EXPECT_EQ(s.fill, rgba(35, 56, 44));
  EXPECT_EQ(s.border, rgba(68, 148, 104));
  EXPECT_EQ(s.accent_text, rgba(255, 255, 255));
  EXPECT_EQ(s.text, rgba(240, 240, 240));
  EXPECT_EQ(notice_palette(v, ToastKind::Warning).accent_text, kDarkLabel);
  v.dark = false;
  EXPECT_EQ(notice_palette(v, ToastKind::Success).accent, rgba(22, 126, 72));
  EXPECT_EQ(scale_color_nearest(s.border, 0.55f) >> 24, 140u) << "the badge outline's alpha";
}

class ToastStack : public ::testing::Test {
 protected:
  std::optional<Clock::Duration> show(FrameDriver& ui, Toasts& t, float offset, ImVec2 mouse = {-1, -1},
                                      bool down = false) {
    std::optional<Clock::Duration> again;
    ui.frame(mouse, down, [&] { again = t.show(t0 + 1s, offset); });
    return again;
  }
};

TEST_F(ToastStack, EmptyListDrawsNothingAndAsksForNoRepaint) {
  FrameDriver ui;
  Toasts t;
  EXPECT_EQ(show(ui, t, 0), std::nullopt);
  EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 0);
  t.push(ToastKind::Info, "a", t0);
  EXPECT_EQ(show(ui, t, 0), std::chrono::duration_cast<Clock::Duration>(250ms));
}

TEST_F(ToastStack, CardsStackFromTheTopRightBelowThePopup) {
  FrameDriver ui(1000, 700);
  Toasts t;
  t.push(ToastKind::Info, "first", t0);
  t.push(ToastKind::Error, "second", t0);
  show(ui, t, 158);
  show(ui, t, 158);
  const auto& cards = t.last_cards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_FLOAT_EQ(cards[0].min.y, 170) << "12 + the popup's 150 + 8";
  EXPECT_FLOAT_EQ(cards[0].max.x, 1000 - 16);
  EXPECT_FLOAT_EQ(cards[1].min.y, cards[0].max.y + 8);
  EXPECT_FLOAT_EQ(cards[1].max.x, 1000 - 16);
  EXPECT_LE(cards[0].max.x - cards[0].min.x, 360 + 22) << "compact card";
}

TEST_F(ToastStack, NarrowWindowStillGivesCardsTheirMinimumWidth) {
  FrameDriver ui(200, 400);
  Toasts t;
  t.push(ToastKind::Success, std::string(200, 'w'), t0);
  show(ui, t, 0);
  show(ui, t, 0);
  ASSERT_EQ(t.last_cards().size(), 1u);
  EXPECT_LT(t.last_cards()[0].min.x, 0) << "the card overhangs the window's left edge";
}

TEST_F(ToastStack, ClosingTheMiddleCardMovesTheThirdUpInTheSameFrame) {
  FrameDriver ui(1000, 700);
  Toasts t;
  t.push(ToastKind::Info, "one", t0);
  t.push(ToastKind::Info, "two", t0);
  t.push(ToastKind::Info, "three", t0);
  show(ui, t, 0);
  show(ui, t, 0);
  const auto before = t.last_cards();
  ASSERT_EQ(before.size(), 3u);
  // The close button is the last item of the card, 24 × 24 at its right end.
  const ImVec2 close(before[1].max.x - 11 - 12, (before[1].min.y + before[1].max.y) / 2);
  show(ui, t, 0, close, true);
  show(ui, t, 0, close, false);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"one", "three"}));
  ASSERT_EQ(t.last_cards().size(), 2u);
  EXPECT_FLOAT_EQ(t.last_cards()[1].min.y, before[1].min.y) << "the third took the second's place";
}

}  // namespace
}  // namespace qv::renderer
