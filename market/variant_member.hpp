// A codec for the market's small sum types: a struct whose one member
// `value` is a std::variant declared with qv::json::Variant.
#pragma once

#include "base/json/codec.hpp"

namespace qv::json {

struct VariantMember {
  template <class Src, class T>
  static bool read(Src& s, T& out) {
    return read_with<Auto>(s, out.value);
  }
  template <class W, class T>
  static void write(W& w, const T& v) {
    write_with<Auto>(w, v.value);
  }
};

}  // namespace qv::json
