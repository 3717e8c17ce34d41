// Screenshots of the window: the program asks for one while it draws a
// frame; once that frame is rendered its pixels are read back, and the image
// arrives as an event with the input of the next frame.
#pragma once

#include <optional>

#include "platform/frame_capture.hpp"

namespace qv::platform {

// A rectangle in points: its top-left and bottom-right corners.
struct PointRect {
  float min_x = 0;
  float min_y = 0;
  float max_x = 0;
  float max_y = 0;
  bool operator==(const PointRect&) const = default;
};

// What the program attaches to a screenshot it asks for.
struct ScreenshotRequest {
  std::optional<PointRect> region;
  bool operator==(const ScreenshotRequest&) const = default;
};

struct ScreenshotEvent {
  Image image;
  // None when the screenshot was taken without a request record.
  std::optional<ScreenshotRequest> request;
};

}  // namespace qv::platform
