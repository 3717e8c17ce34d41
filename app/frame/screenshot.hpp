// Screenshots of the window as files: the captured images of a frame are
// cropped to the region asked for and saved as PNG files, one result (the
// saved path or an error text) per image.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screenshot.hpp"

namespace qv::app {

// The saved file's path, or the error text to show.
using ScreenshotResult = std::expected<std::filesystem::path, std::string>;

// Where and when screenshots are saved: files go to `base_dir` + "quorvane",
// named with the local time of `now`.
struct ScreenshotTarget {
  std::filesystem::path base_dir;
  std::chrono::system_clock::time_point now;
};

// The image cut to `region` (points × `pixels_per_point`, outward to whole
// pixels), clamped to the image. An empty or inverted region, a non-positive
// scale, or a cut that is empty or the whole image gives a copy of the image.
platform::Image crop_screenshot(const platform::Image& image, const platform::PointRect& region,
                                float pixels_per_point);

// The file-name part of a label: every character other than an ASCII letter,
// digit or underscore becomes "-", hyphens at either end are dropped, and
// nothing left gives "chart". The result never names another folder.
std::string screenshot_file_name(std::string_view label);

// Saves the image as "{name}-{%Y%m%d-%H%M%S}.png" in the target folder, or
// with "-2" … "-99" after the time when a name is taken; an existing file is
// never overwritten, except by the last resort after "-99" (the time's
// nanoseconds modulo 10,000). Errors: "截图像素为空", "无法创建截图目录：{}",
// "写入 PNG 失败：{}".
ScreenshotResult save_screenshot(const platform::Image& image, std::string_view label,
                                 const ScreenshotTarget& target);

// The screenshots delivered with a frame, saved in event order under `stem`.
// An event whose record has a region is cut to it; a record without one is
// cut to `pending_area` when that is set; an event without a record keeps the
// whole image. Regions are in points.
std::vector<ScreenshotResult> collect_screenshot_results(std::span<const platform::ScreenshotEvent> events,
                                                         const std::optional<platform::PointRect>& pending_area,
                                                         std::string_view stem, float pixels_per_point,
                                                         const ScreenshotTarget& target);

}  // namespace qv::app
