#include "domain/chart/study_instances.hpp"

#include <gtest/gtest.h>

#include "domain/chart/plot_state_test_support.hpp"

namespace qv::domain {
namespace {

using testing::indicator_entry;

TEST(StudyInstances, LookupCountsStudiesOfTheKindUpToTheIndex) {
  using K = PresentationIndicatorKind;
  PlotAppearanceState s;
  s.indicators = {indicator_entry(K::Sma), indicator_entry(K::Tpo), indicator_entry(K::Vp), indicator_entry(K::Tpo)};
  s.tpo_settings.resize(2);
  s.tpo_settings[1].ticks_per_row = 9;
  s.vp_settings.resize(1);
  EXPECT_EQ(tpo_settings_for_indicator(s, 3), &s.tpo_settings[1]);
  EXPECT_EQ(tpo_settings_for_indicator(s, 1), &s.tpo_settings[0]);
  EXPECT_EQ(tpo_settings_for_indicator(s, 2), nullptr);
  EXPECT_EQ(tpo_settings_for_indicator(s, 4), nullptr);
  EXPECT_EQ(vp_settings_for_indicator(s, 2), &s.vp_settings[0]);
  EXPECT_EQ(range_tpo_settings_for_indicator(s, 1), nullptr);
  s.tpo_settings.resize(1);  // not yet in step: the second TPO has no record
  EXPECT_EQ(tpo_settings_for_indicator(s, 3), nullptr);
}

TEST(StudyInstances, SyncAppendsDefaultsOrCutsFromTheEnd) {
  using K = PresentationIndicatorKind;
  struct Case {
    std::size_t studies, records;
  };
  for (const Case c : {Case{3, 1}, Case{1, 3}, Case{0, 2}, Case{2, 2}}) {
    PlotAppearanceState s;
    s.indicators.assign(c.studies, indicator_entry(K::Tpo));
    s.indicators.push_back(indicator_entry(K::Vp));
    s.tpo_settings.resize(c.records);
    for (std::size_t i = 0; i < c.records; ++i) s.tpo_settings[i].render_count = 100 + i;
    s.range_tpo_settings.resize(c.records);
    sync_study_instance_configs(s);
    sync_range_tpo_instances(s);
    sync_vp_instances(s);
    ASSERT_EQ(s.tpo_settings.size(), c.studies);
    EXPECT_TRUE(s.range_tpo_settings.empty());
    EXPECT_EQ(s.vp_settings.size(), 1u);
    for (std::size_t i = 0; i < c.studies; ++i) {
      EXPECT_EQ(s.tpo_settings[i].render_count, i < c.records ? 100 + i : TpoSettings{}.render_count);
    }
  }
}

TEST(StudyInstances, HandingSettingsKeepsEachStudysOwnFields) {
  PlotAppearanceState s;
  TpoSettings source;
  source.block_size = {TpoPeriodKind::H1, 0};
  source.show_singles = true;
  source.va_outside_color = {255, 0, 0, 255};
  source.merge_forward_from = {1};
  TpoSettings target;
  target.block_size = {TpoPeriodKind::M5, 0};
  target.va_inside_color = {1, 1, 1, 255};
  target.va_bg_color = {2, 2, 2, 255};
  target.merge_forward_from = {7};
  target.expanded_profile_starts = {8};
  s.tpo_settings = {source, target};
  apply_tpo_settings_to_all(s, 0);
  const TpoSettings& t = s.tpo_settings[1];
  EXPECT_TRUE(t.show_singles);
  EXPECT_EQ(t.va_outside_color, (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(t.block_size.kind, TpoPeriodKind::M5);
  EXPECT_EQ(t.va_inside_color, (Rgba{1, 1, 1, 255}));
  EXPECT_EQ(t.va_bg_color, (Rgba{2, 2, 2, 255}));
  EXPECT_EQ(t.merge_forward_from, std::vector<std::uint64_t>{7});
  EXPECT_EQ(t.expanded_profile_starts, std::vector<std::uint64_t>{8});
  EXPECT_EQ(s.tpo_settings[0], source);

  // Out of range: nothing at all, not even the colour step.
  PlotAppearanceState clash;
  clash.tpo_settings.resize(2);
  clash.tpo_settings[1].profile_period = ProfilePeriod::Week;
  const PlotAppearanceState before = clash;
  apply_tpo_settings_to_all(clash, 2);
  EXPECT_EQ(clash, before);
  // In range, the equal inside colours of different periods get separated.
  apply_tpo_settings_to_all(clash, 0);
  EXPECT_EQ(clash.tpo_settings[0].va_inside_color, (Rgba{41, 98, 255, 255}));
  EXPECT_EQ(clash.tpo_settings[1].va_inside_color, (Rgba{124, 58, 237, 255}));
  EXPECT_EQ(clash.tpo_settings[1].va_bg_color, (Rgba{109, 40, 217, 255}));
}

TEST(StudyInstances, EnsureVolumeSubplot) {
  PlotAppearanceState s;
  s.pending_volume_subplot = true;
  PresentationSubplot rsi;
  rsi.kind = PresentationSubplotKind::Rsi;
  s.subplots = {rsi};
  ensure_volume_subplot(s);
  ASSERT_EQ(s.subplots.size(), 2u);
  EXPECT_EQ(s.subplots[0], default_volume_subplot());
  EXPECT_TRUE(s.subplots[0].visible);
  EXPECT_EQ(s.subplots[0].height_ratio, 0.13f);
  EXPECT_FALSE(s.pending_volume_subplot);
  ensure_volume_subplot(s);
  EXPECT_EQ(s.subplots.size(), 2u);

  PlotAppearanceState hidden;
  PresentationSubplot volume;
  volume.kind = PresentationSubplotKind::Volume;
  volume.visible = false;
  hidden.subplots = {rsi, rsi, volume};
  hidden.pending_volume_subplot = true;
  ensure_volume_subplot(hidden);
  ASSERT_EQ(hidden.subplots.size(), 3u);
  EXPECT_TRUE(hidden.subplots[2].visible);
}

}  // namespace
}  // namespace qv::domain
