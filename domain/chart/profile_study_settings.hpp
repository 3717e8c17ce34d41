// The per-instance settings of a chart's profile studies: TPO (market
// profile), range TPO and volume profile, with their defaults.
//
// Colours are four stored bytes red, green, blue, alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "domain/chart/chart_study_settings.hpp"
#include "domain/drawing_tools.hpp"

namespace qv::domain {

enum class ProfilePeriod : std::uint8_t { Day, Week, Month, Quarter };
// The period of one TPO block: five fixed sizes, the chart's own period, or a
// custom minute count.
using TpoBlockSize = TpoPeriod;
enum class TpoLetterLayout : std::uint8_t { Stacked, Expanded };
enum class TpoSessionTemplate : std::uint8_t { FullDay, Asia, London, NewYork, Custom };
enum class VolumeProfileDataMode : std::uint8_t { Kline, Footprint };

// The profile and drawing fields that the TPO and the range TPO share.
struct TpoProfileStyle {
  TpoBlockSize block_size{};
  std::uint32_t ticks_per_row = 4;
  TpoLetterLayout letter_layout = TpoLetterLayout::Stacked;
  TpoBlockShape block_shape = TpoBlockShape::Circle;
  float va_percentage = 68.0f;
  std::uint32_t ib_range = 2;
  bool show_letters = true;
  bool show_open_block = true;
  bool show_close_block = true;
  bool show_poc = true;
  bool show_vah = true;
  bool show_val = true;
  bool show_ib = true;
  bool show_singles = false;
  bool show_poor_high = false;
  bool show_poor_low = false;
  StudyColor va_inside_color{41, 98, 255, 255};
  StudyColor va_outside_color{120, 123, 134, 255};
  float va_inside_alpha = 0.55f;
  float va_outside_alpha = 0.28f;
  bool show_va_bg = false;
  bool extend_va_bg = false;
  StudyColor va_bg_color{59, 130, 246, 255};
  float va_bg_opacity = 0.15f;
  bool extend_ib = false;
  bool extend_poc = true;
  bool extend_singles = false;
  bool extend_vah = false;
  bool extend_val = false;
  bool extend_poor_high = false;
  bool extend_poor_low = false;
  StudyColor poc_color{0, 188, 212, 255};
  StudyColor vah_color{255, 255, 255, 255};
  StudyColor val_color{255, 255, 255, 255};
  LineStyle vah_line_style = LineStyle::Solid;
  float vah_line_width = 1.5f;
  LineStyle val_line_style = LineStyle::Solid;
  float val_line_width = 1.5f;
  StudyColor ib_color{133, 227, 167, 255};
  float ib_bar_width = 7.0f;
  StudyColor singles_color{0, 230, 118, 255};
  StudyColor poor_high_color{255, 152, 0, 255};
  LineStyle poor_high_line_style = LineStyle::Solid;
  float poor_high_line_width = 1.5f;
  StudyColor poor_low_color{255, 235, 59, 255};
  LineStyle poor_low_line_style = LineStyle::Solid;
  float poor_low_line_width = 1.5f;
  StudyColor open_block_color{0, 230, 118, 255};
  StudyColor close_block_color{255, 23, 68, 255};
  bool operator==(const TpoProfileStyle&) const = default;
};

// One TPO study instance: repeating profiles over a period.
struct TpoSettings : TpoProfileStyle {
  ProfilePeriod profile_period = ProfilePeriod::Day;
  std::uint64_t render_count = 60;
  std::uint32_t session_open_hour = 8;
  std::uint32_t session_open_minute = 0;
  TpoSessionTemplate session_template = TpoSessionTemplate::FullDay;
  std::uint32_t session_end_hour = 16;
  std::uint32_t session_end_minute = 0;
  // Start keys of the profiles merged with the profile after them.
  std::vector<std::uint64_t> merge_forward_from;
  // Start keys of the profiles shown expanded on their own.
  std::vector<std::uint64_t> expanded_profile_starts;
  bool operator==(const TpoSettings&) const = default;
};

// One range TPO: a TPO profile over a fixed time range (Unix milliseconds).
struct RangeTpoSettings : TpoProfileStyle {
  std::uint64_t from_ms = 0;
  std::uint64_t to_ms = 0;
  bool show_delta_text = false;
  bool operator==(const RangeTpoSettings&) const = default;
};

// One volume profile study instance.
struct VolumeProfileSettings {
  ProfilePeriod profile_period = ProfilePeriod::Day;
  std::uint32_t ticks_per_row = 4;
  float va_percentage = 68.0f;
  std::uint64_t render_count = 60;
  std::uint32_t session_open_hour = 8;
  std::uint32_t session_open_minute = 0;
  VolumeProfileDataMode data_mode = VolumeProfileDataMode::Footprint;
  ProfileVolumeMode volume_mode = ProfileVolumeMode::Combined;
  VolumeUnit unit = VolumeUnit::Usdt;
  float width_pct = 30.0f;
  bool show_poc = true;
  bool show_vah = true;
  bool show_val = true;
  bool show_va_bg = true;
  bool extend_va_bg = true;
  bool extend_poc = true;
  bool extend_vah = false;
  bool extend_val = false;
  StudyColor volume_color{100, 140, 200, 255};
  StudyColor delta_positive_color{38, 166, 154, 255};
  StudyColor delta_negative_color{239, 83, 80, 255};
  StudyColor poc_color{255, 196, 72, 255};
  StudyColor vah_color{176, 190, 197, 255};
  StudyColor val_color{176, 190, 197, 255};
  StudyColor va_bg_color{41, 98, 255, 255};
  float va_bg_opacity = 0.12f;
  LineStyle vah_line_style = LineStyle::Dashed;
  float vah_line_width = 1.0f;
  LineStyle val_line_style = LineStyle::Dashed;
  float val_line_width = 1.0f;
  bool operator==(const VolumeProfileSettings&) const = default;
};

}  // namespace qv::domain
