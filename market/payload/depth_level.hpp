// One price level of an exchange order book as the venues send it, and its
// reader (`read_depth_level`).
#pragma once

#include "base/json/codec.hpp"
#include "base/numbers.hpp"

#include <string_view>

namespace qv::market {

struct DepthLevel {
  double price = 0;
  double qty = 0;
  bool operator==(const DepthLevel&) const = default;
};

}  // namespace qv::market

// A level is an array [price, quantity] (further elements ignored) or an
// object with the keys "0" and "1" (other keys ignored); each part a JSON
// number or a string holding a decimal number. A missing or unusable price
// fails with "Order price not found or invalid", then a missing or unusable
// quantity with "Order qty not found or invalid". Written as two float texts.
template <>
struct qv::json::Codec<qv::market::DepthLevel> {
  template <class Src>
  static bool part(Src& s, double& out, bool& usable) {
    Kind k = s.peek();
    if (k == Kind::Number) {
      usable = s.read_f64(out);  // a number beyond the f64 range is a reader error
      return usable;
    }
    if (k == Kind::String) {
      std::string_view text;
      if (!s.read_str(text)) return false;
      auto r = qv::read_f64(text);
      usable = r.has_value();
      if (usable) out = *r;
      return true;
    }
    usable = false;
    return s.skip_value();
  }

  template <class Src>
  static bool read(Src& s, qv::market::DepthLevel& out) {
    Kind k = s.peek();
    if (k == Kind::Error) return false;
    auto at = s.anchor();
    bool price = false;
    bool qty = false;
    if (k == Kind::Array) {
      if (!s.begin_array()) return false;
      for (std::size_t i = 0;; ++i) {
        bool has = false;
        if (!s.next_element(has, i == 0)) return false;
        if (!has) break;
        bool ok = i == 0 ? part(s, out.price, price) : i == 1 ? part(s, out.qty, qty) : s.skip_value();
        if (!ok) return false;
      }
    } else if (k == Kind::Object) {
      if (!s.begin_object()) return false;
      for (bool first = true;; first = false) {
        bool has = false;
        std::string_view key;
        if (!s.next_key(has, key, first)) return false;
        if (!has) break;
        bool ok = key == "0" ? part(s, out.price, price) : key == "1" ? part(s, out.qty, qty) : s.skip_value();
        if (!ok) return false;
      }
    } else if (!s.skip_value()) {
      return false;
    }
    if (!price) return s.fail_at(at, "Order price not found or invalid");
    if (!qty) return s.fail_at(at, "Order qty not found or invalid");
    return true;
  }

  template <class W>
  static void write(W& w, const qv::market::DepthLevel& l) {
    w.begin_array();
    FloatText::write(w, l.price);
    FloatText::write(w, l.qty);
    w.end_array();
  }
};
