#include "app/frame/screenshot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "platform/log_files.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

constexpr int kLastNumberedCandidate = 99;

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string local_stamp(std::chrono::system_clock::time_point now) {
  return platform::local_time_text(std::int64_t{std::chrono::system_clock::to_time_t(now)} * 1000, "%Y%m%d-%H%M%S",
                                   false);
}

// The last resort's number: the sub-second nanoseconds modulo 10,000, 1 before 1970.
long long last_resort_number(std::chrono::system_clock::time_point now) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  if (since_epoch < 0) return 1;
  return (since_epoch % 1'000'000'000) % 10'000;
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Writes all of `bytes` to a new file descriptor; the error text on failure.
std::optional<std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::string write_error(std::string_view detail) { return fmt::format("写入 PNG 失败：{}", detail); }

}  // namespace

platform::Image crop_screenshot(const platform::Image& image, const platform::PointRect& region,
                                float pixels_per_point) {
  const float ppp = pixels_per_point;
  if (image.width <= 0 || image.height <= 0 || !(region.max_x > region.min_x) || !(ppp > 0) ||
      !(region.max_y > region.min_y)) {
    return image;
  }
  const auto x0 = saturating_cast<std::int32_t>(std::floor(double{region.min_x} * ppp));
  const auto y0 = saturating_cast<std::int32_t>(std::floor(double{region.min_y} * ppp));
  const auto x1 = saturating_cast<std::int32_t>(std::ceil(double{region.max_x} * ppp));
  const auto y1 = saturating_cast<std::int32_t>(std::ceil(double{region.max_y} * ppp));
  const int left = std::clamp(x0, 0, image.width);
  const int top = std::clamp(y0, 0, image.height);
  const int right = std::clamp(x1, left, image.width);
  const int bottom = std::clamp(y1, top, image.height);
  const int w = right - left;
  const int h = bottom - top;
  if (w == 0 || h == 0 || (w == image.width && h == image.height)) return image;

  platform::Image out{w, h, {}};
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  out.rgba.resize(row * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const std::size_t from = (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(left)) *
                             4;
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * row, image.rgba.data() + from, row);
  }
  return out;
}

std::string screenshot_file_name(std::string_view label) {
  std::string name;
  name.reserve(label.size());
  for (char c : label) name.push_back(is_name_char(c) ? c : '-');
  const auto first = name.find_first_not_of('-');
  if (first == std::string::npos) return "chart";
  const auto last = name.find_last_not_of('-');
  return name.substr(first, last - first + 1);
}

ScreenshotResult save_screenshot(const platform::Image& image, std::string_view label,
                                 const ScreenshotTarget& target) {
  if (image.width <= 0 || image.height <= 0) return std::unexpected(std::string("截图像素为空"));
  // Encoded first, so that a failure leaves no file behind.
  auto png = platform::encode_png(image);
  if (!png) return std::unexpected(write_error(png.error().message));

  const fs::path folder = target.base_dir / "quorvane";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("无法创建截图目录：{}", ec.message()));

  const std::string name = screenshot_file_name(label);
  const std::string stamp = local_stamp(target.now);
  fs::path path;
  int fd = -1;
  // Each candidate is created only when no entry of that name exists, so a
  // file is never overwritten, even by a capture racing this one.
  for (int n = 1; n <= kLastNumberedCandidate && fd < 0; ++n) {
    path = folder / (n == 1 ? fmt::format("{}-{}.png", name, stamp) : fmt::format("{}-{}-{}.png", name, stamp, n));
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return std::unexpected(write_error(errno_text(errno)));
  }
  if (fd < 0) {
    path = folder / fmt::format("{}-{}-{}.png", name, stamp, last_resort_number(target.now));
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(write_error(errno_text(errno)));
  }
  std::optional<std::string> failed = write_all(fd, *png);
  if (::close(fd) != 0 && !failed) failed = errno_text(errno);
  if (failed) {
    fs::remove(path, ec);
    return std::unexpected(write_error(*failed));
  }
  return path;
}

std::vector<ScreenshotResult> collect_screenshot_results(std::span<const platform::ScreenshotEvent> events,
                                                         const std::optional<platform::PointRect>& pending_area,
                                                         std::string_view stem, float pixels_per_point,
                                                         const ScreenshotTarget& target) {
  std::vector<ScreenshotResult> results;
  results.reserve(events.size());
  for (const platform::ScreenshotEvent& event : events) {
    std::optional<platform::PointRect> region;
    if (event.request) region = event.request->region ? event.request->region : pending_area;
    if (region) {
      results.push_back(save_screenshot(crop_screenshot(event.image, *region, pixels_per_point), stem, target));
    } else {
      results.push_back(save_screenshot(event.image, stem, target));
    }
  }
  return results;
}

}  // namespace qv::app
