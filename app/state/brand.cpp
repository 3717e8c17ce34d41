#include "app/state/brand.hpp"

#include <algorithm>
#include <cmath>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"
#include "base/text.hpp"

namespace qv::app {
namespace {

constexpr std::string_view kProductName = "quorvane";
constexpr float kDefaultSize = 28.0f;
constexpr float kMinVisibleAlpha = 0.04f;

}  // namespace

std::string_view BrandSettings::display_text() const {
  const std::string_view t = trim_white_space(text);
  return t.empty() ? kBrandDomain : t;
}

float BrandSettings::opacity() const { return std::isnan(wordmark_opacity) ? 1.0f : std::clamp(wordmark_opacity, 0.0f, 1.0f); }

float BrandSettings::size() const { return std::isnan(wordmark_size) ? kDefaultSize : std::clamp(wordmark_size, 12.0f, 72.0f); }

void BrandSettings::normalize() {
  const std::string lower = ascii_lower(trim_white_space(text));
  if (lower.empty() || lower == ascii_lower(kBrandDomain) || lower == kProductName) {
    text = std::string(kBrandDomain);
    if (mode != BrandWatermarkMode::Image) mode = BrandWatermarkMode::Mark;
  }
  if (!(wordmark_size > 0.0f)) wordmark_size = kDefaultSize;
  if (!(wordmark_color.a >= kMinVisibleAlpha)) wordmark_color = BrandSettings{}.wordmark_color;
}

bool operator==(const BrandSettings& a, const BrandSettings& b) { return qv::json::record_equal(a, b); }

}  // namespace qv::app

QV_JSON_RECORD(::qv::app::BrandSettings);
