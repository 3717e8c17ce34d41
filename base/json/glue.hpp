// Small value kinds shared by records read from parsed values: time spans,
// flag lists, and two float forms (null when not finite; null read as zero).
//
//   defaulted<DurationOf>("trade_retention", &Config::trade_retention)   // any {secs, nanos} struct
//   defaulted<FlagList<6>>("venues", &Config::venues)                     // std::array<bool, 6>
//   required<NullAsZero>("qty", &Position::qty)                           // null reads as 0.0
//   ListOf<FiniteOrNull>                                                  // NaN written as null
#pragma once

#include "base/json/codec.hpp"
#include "base/json/record.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace qv::json {

// A time span: {"secs": u64, "nanos": u32} or [secs, nanos], both required
// ("struct Duration"). The object form refuses other keys ("unknown field
// `k`, expected `secs` or `nanos`"); a missing array element is "invalid
// length {i}, expected struct Duration". Nanoseconds of 10^9 or more carry
// into the seconds; a carry past the u64 range fails with "overflow
// deserializing Duration". Written as the object, nanos below 10^9. D is any
// struct with the members secs and nanos.
struct DurationOf {
  struct Parts {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;
  };

  template <class Src, class D>
  static bool read(Src& s, D& out) {
    Parts p;
    if (!read_parts(s, p)) return false;
    const std::uint64_t carry = p.nanos / 1'000'000'000u;
    if (p.secs > std::numeric_limits<std::uint64_t>::max() - carry) {
      return s.fail("overflow deserializing Duration");
    }
    out.secs = p.secs + carry;
    out.nanos = static_cast<decltype(out.nanos)>(p.nanos % 1'000'000'000u);
    return true;
  }

  template <class W, class D>
  static void write(W& w, const D& v) {
    w.begin_object();
    w.key("secs");
    w.u64(v.secs);
    w.key("nanos");
    w.u64(v.nanos);
    w.end_object();
  }

 private:
  static bool read_parts(Source& s, Parts& p);
};

// A fixed set of N boolean flags stored as an array ("a sequence"): every
// element must be a boolean ("a boolean"); the first N are the flags, a flag
// without an element is false, elements after the N-th are checked and
// ignored.
template <std::size_t N>
struct FlagList {
  template <class Src>
  static bool read(Src& s, std::array<bool, N>& out) {
    Kind k = s.peek();
    if (k != Kind::Array) return s.fail_type(k, "a sequence");
    if (!s.begin_array()) return false;
    std::array<bool, N> flags{};
    for (std::size_t i = 0;; ++i) {
      bool has = false;
      if (!s.next_element(has, i == 0)) return false;
      if (!has) break;
      bool b = false;
      if (!s.read_bool(b)) return false;
      if (i < N) flags[i] = b;
    }
    out = flags;
    return true;
  }
  template <class W>
  static void write(W& w, const std::array<bool, N>& v) {
    w.begin_array();
    for (bool b : v) w.boolean(b);
    w.end_array();
  }
};

// A float read as any number, written null when it is not finite (for values
// handed to readers that take null, such as the lists of agent results).
struct FiniteOrNull {
  template <class Src, class F>
  static bool read(Src& s, F& out) {
    static_assert(std::is_floating_point_v<F>);
    return read_with<Auto>(s, out);
  }
  template <class W, class F>
  static void write(W& w, F v) {
    if (!std::isfinite(v)) return w.null();
    write_with<Auto>(w, v);
  }
};

// A float where null stands for zero: earlier writers wrote a non-finite
// value as null, and such a file must still read. Written as a number (a
// non-finite value as the writer's finite stand-in, NaN as 0.0).
struct NullAsZero {
  template <class Src, class F>
  static bool read(Src& s, F& out) {
    static_assert(std::is_floating_point_v<F>);
    Kind k = s.peek();
    if (k == Kind::Null) {
      if (!s.read_null()) return false;
      out = F(0);
      return true;
    }
    return read_with<Auto>(s, out);
  }
  template <class W, class F>
  static void write(W& w, F v) {
    write_with<Auto>(w, v);
  }
};

}  // namespace qv::json
