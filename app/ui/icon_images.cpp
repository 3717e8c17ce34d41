#include "app/ui/icon_images.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <stb_image.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

namespace qv::app {
namespace {

bool icon_is_webp(std::span<const std::uint8_t> b) {
  return b.size() >= 12 && std::equal(b.begin(), b.begin() + 4, "RIFF") &&
         std::equal(b.begin() + 8, b.begin() + 12, "WEBP");
}

bool icon_side_ok(int v) { return v >= 1 && v <= kMaxIconSide; }

double icon_lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One resampling pass along rows (horizontal) or columns, in floats with
// premultiplied alpha so transparent pixels do not bleed their colour.
std::vector<float> icon_resample(const std::vector<float>& src, int sw, int sh, int dw, int dh, bool horizontal) {
  const int sn = horizontal ? sw : sh;
  const int dn = horizontal ? dw : dh;
  std::vector<float> out(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4, 0.0f);
  const double scale = static_cast<double>(sn) / dn;
  const double support = 3 * std::max(scale, 1.0);
  const double filter_scale = std::max(scale, 1.0);
  const int lines = horizontal ? sh : sw;
  for (int d = 0; d < dn; ++d) {
    const double centre = (d + 0.5) * scale;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
    const int hi = std::min(sn - 1, static_cast<int>(std::ceil(centre + support)));
    std::vector<double> weights;
    double total = 0;
    for (int s = lo; s <= hi; ++s) {
      const double w = icon_lanczos3((s + 0.5 - centre) / filter_scale);
      weights.push_back(w);
      total += w;
    }
    if (total == 0) total = 1;
    for (int line = 0; line < lines; ++line) {
      double acc[4] = {0, 0, 0, 0};
      for (int s = lo; s <= hi; ++s) {
        const std::size_t si =
            horizontal ? (static_cast<std::size_t>(line) * sw + s) : (static_cast<std::size_t>(s) * sw + line);
        for (int c = 0; c < 4; ++c) acc[c] += src[si * 4 + c] * weights[static_cast<std::size_t>(s - lo)];
      }
      const std::size_t di =
          horizontal ? (static_cast<std::size_t>(line) * dw + d) : (static_cast<std::size_t>(d) * dw + line);
      for (int c = 0; c < 4; ++c) out[di * 4 + c] = static_cast<float>(acc[c] / total);
    }
  }
  return out;
}

struct SvgJob {
  std::vector<std::uint8_t> bytes;
  GCancellable* cancel = g_cancellable_new();
  ~SvgJob() { g_object_unref(cancel); }
};

std::optional<RgbaImage> render_svg(SvgJob& job) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(job.bytes.data(), static_cast<gssize>(job.bytes.size()), nullptr);
  GError* error = nullptr;
  // No base file: every reference to another file or URL is refused.
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, job.cancel, &error);
  g_object_unref(stream);
  if (handle == nullptr) {
    if (error != nullptr) g_error_free(error);
    return std::nullopt;
  }
  gdouble iw = 0, ih = 0;
  int w = kIconTextureSide, h = kIconTextureSide;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &iw, &ih) && iw > 0 && ih > 0 && std::isfinite(iw) &&
      std::isfinite(ih)) {
    const double s = kIconTextureSide / std::max(iw, ih);
    w = std::clamp(static_cast<int>(std::lround(iw * s)), 1, kIconTextureSide);
    h = std::clamp(static_cast<int>(std::lround(ih * s)), 1, kIconTextureSide);
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
  const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
  if (error != nullptr) g_error_free(error);
  cairo_destroy(cr);
  g_object_unref(handle);
  std::optional<RgbaImage> out;
  if (ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    RgbaImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint32_t px;
        std::memcpy(&px, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
        const std::uint32_t a = px >> 24;
        auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255u + a / 2) / a); };
        std::uint8_t* o = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        o[0] = static_cast<std::uint8_t>(un((px >> 16) & 0xFF));
        o[1] = static_cast<std::uint8_t>(un((px >> 8) & 0xFF));
        o[2] = static_cast<std::uint8_t>(un(px & 0xFF));
        o[3] = static_cast<std::uint8_t>(a);
      }
    }
    out = std::move(img);
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace

std::optional<std::pair<int, int>> raster_header_size(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  if (icon_is_webp(bytes)) {
    int w = 0, h = 0;
    if (WebPGetInfo(bytes.data(), bytes.size(), &w, &h) == 0) return std::nullopt;
    return std::pair{w, h};
  }
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) == 0) return std::nullopt;
  return std::pair{w, h};
}

std::optional<RgbaImage> decode_raster_icon(std::span<const std::uint8_t> bytes) {
  const auto size = raster_header_size(bytes);
  if (!size || !icon_side_ok(size->first) || !icon_side_ok(size->second)) return std::nullopt;
  RgbaImage img;
  if (icon_is_webp(bytes)) {
    std::uint8_t* px = WebPDecodeRGBA(bytes.data(), bytes.size(), &img.width, &img.height);
    if (px == nullptr) return std::nullopt;
    img.rgba.assign(px, px + static_cast<std::size_t>(img.width) * img.height * 4);
    WebPFree(px);
  } else {
    int channels = 0;
    stbi_uc* px =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &img.width, &img.height, &channels, 4);
    if (px == nullptr) return std::nullopt;
    img.rgba.assign(px, px + static_cast<std::size_t>(img.width) * img.height * 4);
    stbi_image_free(px);
  }
  if (!icon_side_ok(img.width) || !icon_side_ok(img.height)) return std::nullopt;
  return img;
}

bool svg_text_allowed(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (text.find("<svg") == std::string::npos) return false;
  for (std::string_view banned : {"<script", "javascript:", "<!entity", "<image"}) {
    if (text.find(banned) != std::string::npos) return false;
  }
  return true;
}

std::optional<RgbaImage> rasterize_svg_icon(std::span<const std::uint8_t> bytes, std::chrono::milliseconds limit) {
  auto job = std::make_shared<SvgJob>();
  job->bytes.assign(bytes.begin(), bytes.end());
  std::promise<std::optional<RgbaImage>> done;
  std::future<std::optional<RgbaImage>> result = done.get_future();
  // The job owns its bytes: a render past the limit finishes on its own
  // and its result is dropped.
  std::thread([job, done = std::move(done)]() mutable { done.set_value(render_svg(*job)); }).detach();
  if (result.wait_for(limit) != std::future_status::ready) {
    g_cancellable_cancel(job->cancel);
    return std::nullopt;
  }
  return result.get();
}

bool validate_icon_payload(const IconPayload& payload) {
  if (payload.bytes.empty() || payload.bytes.size() > kMaxIconBytes) return false;
  if (payload.format == protocol::AssetIconFormat::png) return decode_raster_icon(payload.bytes).has_value();
  return svg_text_allowed(payload.bytes) && rasterize_svg_icon(payload.bytes).has_value();
}

std::pair<int, int> fit_within(int w, int h, int side) {
  if (w <= side && h <= side) return {w, h};
  const double s = static_cast<double>(side) / std::max(w, h);
  return {std::max(1, static_cast<int>(std::lround(w * s))), std::max(1, static_cast<int>(std::lround(h * s)))};
}

RgbaImage resize_lanczos3(const RgbaImage& image, int w, int h) {
  const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
  std::vector<float> src(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const float a = image.rgba[i * 4 + 3] / 255.0f;
    for (int c = 0; c < 3; ++c) src[i * 4 + c] = image.rgba[i * 4 + c] * a;
    src[i * 4 + 3] = image.rgba[i * 4 + 3];
  }
  const std::vector<float> across = icon_resample(src, image.width, image.height, w, image.height, true);
  const std::vector<float> both = icon_resample(across, w, image.height, w, h, false);
  RgbaImage out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
    const float a = std::clamp(both[i * 4 + 3], 0.0f, 255.0f);
    for (int c = 0; c < 3; ++c) {
      const float v = a > 0 ? both[i * 4 + c] / (a / 255.0f) : 0.0f;
      out.rgba[i * 4 + c] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    }
    out.rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(a));
  }
  return out;
}

std::optional<RgbaImage> icon_texture_image(const IconPayload& payload) {
  if (payload.bytes.empty() || payload.bytes.size() > kMaxIconBytes) return std::nullopt;
  if (payload.format == protocol::AssetIconFormat::svg) {
    if (!svg_text_allowed(payload.bytes)) return std::nullopt;
    return rasterize_svg_icon(payload.bytes);
  }
  std::optional<RgbaImage> img = decode_raster_icon(payload.bytes);
  if (!img) return std::nullopt;
  const auto [w, h] = fit_within(img->width, img->height, kIconTextureSide);
  if (w == img->width && h == img->height) return img;
  return resize_lanczos3(*img, w, h);
}

}  // namespace qv::app
