// Floats that always read back, for fields without a default (a defaulted
// float already writes its default for a non-finite value, record_table.hpp).
//
//   required<FiniteFloat<0.5f>>("ratio", &Split::ratio)
//
// A value that is not finite is written as the stand-in given (0.5f above),
// and the first such write of each stand-in logs a warning. Reading takes any
// JSON number, narrowed to the nearest f32 for a float, and null as the
// stand-in, so texts that once held null where a number was lost still read.
// A number beyond the f32 range fails ("invalid value: floating point `1e39`,
// expected f32"): it could not be written back.
#pragma once

#include "base/json/codec.hpp"

#include <atomic>
#include <cmath>
#include <string_view>
#include <type_traits>

namespace qv::json {

namespace detail {
// Logs the first non-finite float written in place of `stand_in`.
void note_non_finite(std::atomic<bool>& logged, double stand_in);
// Reads one number (or null: the stand-in) into a float.
bool read_finite_f32(Source& s, float& out, float stand_in);
bool read_finite_f64(Source& s, double& out, double stand_in);
}  // namespace detail

template <auto StandIn>
struct FiniteFloat {
  static_assert(std::is_floating_point_v<decltype(StandIn)>);

  template <class Src, class F>
  static bool read(Src& s, F& out) {
    static_assert(std::is_same_v<F, float> || std::is_same_v<F, double>);
    if constexpr (std::is_same_v<F, float>) {
      return detail::read_finite_f32(s, out, static_cast<float>(StandIn));
    } else {
      return detail::read_finite_f64(s, out, static_cast<double>(StandIn));
    }
  }

  template <class W, class F>
  static void write(W& w, F v) {
    if (!std::isfinite(v)) {
      static std::atomic<bool> logged{false};
      detail::note_non_finite(logged, static_cast<double>(StandIn));
      v = static_cast<F>(StandIn);
    }
    write_with<Auto>(w, v);
  }
};

}  // namespace qv::json
