// Two small helpers the chart code uses beside its readers: the capture
// records of a frame's screenshots, and the base chart kind of an
// order-flow pane from its `base_mode` text.
//
//   for (const auto& e : host.screenshot_events()) records.push_back(capture_from_event(e, ppp));
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/screenshot.hpp"

namespace qv::app {

// The request kind of a screenshot taken without a request of ours.
inline constexpr std::uint32_t kCaptureRequestNone = 2;

// One captured screenshot with the request that asked for it.
struct CaptureRecord {
  std::vector<std::array<std::uint8_t, 4>> pixels;  // row by row, as delivered
  std::size_t width = 0;
  std::size_t height = 0;
  float source_width = 0;  // the captured area in points
  float source_height = 0;
  // 0: a request for the whole window, 1: for a region (the data holds its
  // four corner floats), kCaptureRequestNone: no request attached.
  std::uint32_t request_kind = kCaptureRequestNone;
  std::array<std::uint8_t, 16> request_data{};
  bool operator==(const CaptureRecord&) const = default;
};

// The record of one screenshot event; `pixels_per_point` gives the area's
// size in points.
CaptureRecord capture_from_event(const platform::ScreenshotEvent& event, float pixels_per_point);

// Base chart kind of an order-flow pane: 0 candles for "candles", 1 footprint
// for "footprint" (exact, case-sensitive), 2 for any other text.
std::uint8_t base_mode_from_text(std::string_view text);

}  // namespace qv::app
