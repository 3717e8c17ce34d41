// The brand area of the workspace window ("brand" in saved-state.json): what
// it shows (the brand mark, a text or a picture) and how the wordmark is
// drawn. Every key has a default, so {} and [] read as BrandSettings{}.
// Values are kept as read; display_text(), opacity() and size() give what
// the window draws, and normalize() repairs a loaded record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "app/state/app_enums.hpp"
#include "app/state/network.hpp"
#include "base/json/json.hpp"
#include "domain/theme.hpp"

namespace qv::app {

struct BrandSettings {
  BrandWatermarkMode mode = BrandWatermarkMode::Mark;
  std::string text{kBrandDomain};
  std::string image_path;
  bool show_wordmark = true;
  // (242, 230, 204) of 255, opaque; alpha straight.
  domain::Color wordmark_color{242.0f / 255.0f, 230.0f / 255.0f, 204.0f / 255.0f, 1.0f};
  float wordmark_opacity = 1.0f;
  float wordmark_size = 28.0f;

  // The text to draw: `text` trimmed of surrounding white space, or the
  // brand domain when nothing is left.
  std::string_view display_text() const;
  // `wordmark_opacity` clamped to 0..1 (NaN gives 1).
  float opacity() const;
  // `wordmark_size` clamped to 12..72 (NaN gives 28).
  float size() const;
  // A text that is empty, the brand domain or the product name (ASCII case
  // ignored, surrounding white space too) becomes the brand domain, with the
  // mode back to Mark unless it is Image; a size not above 0 becomes 28; a
  // colour with alpha below 0.04 becomes the default colour.
  void normalize();

  // Floats compare with NaN equal to NaN.
  friend bool operator==(const BrandSettings&, const BrandSettings&);
};

}  // namespace qv::app

template <>
struct qv::json::Record<qv::app::BrandSettings> {
  using T = qv::app::BrandSettings;
  static constexpr std::string_view name = "BrandSettings";
  static constexpr auto fields = std::make_tuple(
      defaulted("mode", &T::mode), defaulted("text", &T::text), defaulted("image_path", &T::image_path),
      defaulted("show_wordmark", &T::show_wordmark), defaulted("wordmark_color", &T::wordmark_color),
      defaulted("wordmark_opacity", &T::wordmark_opacity), defaulted("wordmark_size", &T::wordmark_size));
};
