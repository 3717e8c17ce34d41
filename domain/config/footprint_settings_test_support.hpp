// Test support: footprint settings with every field away from its default.
#pragma once

#include "domain/config/footprint_settings.hpp"

namespace qv::domain {

// Every field away from its default, both optional colours set, a hybrid
// scaling.
inline FootprintSettings full_settings() {
  FootprintSettings s;
  s.price_marker = {false, true, false, false, 4};
  s.display = {FootprintDisplayKind::Table, FootprintCellStyle::None, FootprintValueDisplay::Hidden,
               FootprintTextMode::Volume,   FootprintTextMode::Delta, true,
               false,                       true,                     true,
               18446744073709551615u,       true,                     true,
               FootprintSizeFilterBy::Delta, true};
  s.header = {true, true, false, true, true, false};
  s.row_scaling = {scaling::Hybrid{0.35f}, 65535, FootprintRowSize::Atr, 4294967295u, 1.1f, 7};
  s.profile = {true, ProfileType::Both, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 12.5f, 1e-7f, 3.4028235e38f, -0.25f};
  s.poc = {false, {10, 20, 30}, 255, {0, 0, 0}, false, false, FootprintPocType::Delta, false, FootprintLineStyle::Dotted};
  s.value_area = {true, 100, {255, 0, 128, 64}, {1, 1, 1}, true};
  s.imbalance = {false, 65535, {0, 0, 0, 0}, 0, false, {9, 9, 9}, 3.0f, 5, Rgb8Color{0, 200, 0},
                 Rgb8Color{200, 0, 0}, false, false, FootprintLineStyle::Dashed};
  s.zero_prints = {false, 9, {1, 2, 3}, {3, 2, 1}, 100, 40};
  s.absorption = {true, 5, 33, {4, 4, 4}, {5, 5, 5}, 90, 24};
  s.summary = {true, false, false, false, true, 14};
  s.colors = {{11, 12, 13}, {14, 15, 16}, {17, 18, 19}, {20, 21, 22}, {23, 24, 25}, {26, 27, 28},   {29, 30, 31},
              {32, 33, 34}, {35, 36, 37}, {38, 39, 40}, {41, 42, 43}, false,        {44, 45, 46}, {47, 48, 49, 50}};
  s.candles = {false, 0, 3, 0, true, true, true};
  s.aggregate = {FootprintDisplayKind::VolumeProfile, 7, false, 12, true};
  return s;
}

inline KlineChartKind full_chart_kind() {
  FootprintKind k;
  k.clusters = ClusterKind::DeltaProfile;
  k.scaling = scaling::Datapoint{};
  k.studies = {study::NPoC{20}, study::Imbalance{300, std::nullopt, true}, study::Imbalance{0, 18446744073709551615u, false}};
  k.settings = full_settings();
  return k;
}

}  // namespace qv::domain
