#include "app/frame/capture_intake.hpp"

#include <cstring>

namespace qv::app {

CaptureRecord capture_from_event(const platform::ScreenshotEvent& event, float pixels_per_point) {
  CaptureRecord r;
  if (event.request) {
    r.request_kind = event.request->region ? 1 : 0;
    if (const auto& region = event.request->region) {
      const float corners[4] = {region->min_x, region->min_y, region->max_x, region->max_y};
      static_assert(sizeof(corners) == sizeof(r.request_data));
      std::memcpy(r.request_data.data(), corners, sizeof(corners));
    }
  }
  const auto& image = event.image;
  r.width = image.width > 0 ? static_cast<std::size_t>(image.width) : 0;
  r.height = image.height > 0 ? static_cast<std::size_t>(image.height) : 0;
  r.pixels.resize(image.rgba.size() / 4);
  if (!r.pixels.empty()) std::memcpy(r.pixels.data(), image.rgba.data(), r.pixels.size() * 4);
  if (pixels_per_point > 0) {
    r.source_width = static_cast<float>(r.width) / pixels_per_point;
    r.source_height = static_cast<float>(r.height) / pixels_per_point;
  }
  return r;
}

std::uint8_t base_mode_from_text(std::string_view text) {
  if (text == "candles") return 0;
  if (text == "footprint") return 1;
  return 2;
}

}  // namespace qv::app
