#include "market/stream/backoff.hpp"

#include <sys/random.h>

#include <cmath>
#include <random>

namespace qv::market {
namespace {

float seconds_f32(Backoff d) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  auto nanos = (d - secs).count();
  return static_cast<float>(secs.count()) + static_cast<float>(nanos) / 1e9f;
}

Backoff from_seconds_f32(float x) {
  if (!(x > 0.0f)) return Backoff::zero();
  double ns = std::round(static_cast<double>(x) * 1e9);
  if (ns >= static_cast<double>(kMaxBackoff.count())) return kMaxBackoff;
  return Backoff(static_cast<std::int64_t>(ns));
}

std::mt19937& thread_generator() {
  thread_local std::mt19937 generator = [] {
    std::uint32_t seed[8];
    if (getrandom(seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
      std::random_device device;
      for (auto& s : seed) s = device();
    }
    std::seed_seq seq(std::begin(seed), std::end(seed));
    return std::mt19937(seq);
  }();
  return generator;
}

}  // namespace

void next_reconnect_backoff(Backoff& backoff) {
  float x = seconds_f32(backoff);
  x = x + x;
  backoff = std::min(from_seconds_f32(x), kMaxBackoff);
}

Backoff jittered_backoff(Backoff backoff, std::uint32_t r) {
  // The factor stays below 1.25: in single precision its top value would
  // round up to 1.25 itself.
  double u = static_cast<double>(r >> 8) * (1.0 / 16777216.0);
  double factor = (2.0 * u - 1.0) * 0.25 + 1.0;
  double y = factor * static_cast<double>(seconds_f32(backoff));
  if (!(y > 0.0)) return Backoff::zero();
  return std::min(Backoff(static_cast<std::int64_t>(std::round(y * 1e9))), kMaxBackoff);
}

Backoff jittered_backoff(Backoff backoff) { return jittered_backoff(backoff, thread_generator()()); }

}  // namespace qv::market
