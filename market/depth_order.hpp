// One order-book level as the venues send it, before any conversion to
// fixed point, and its reader.
//
// Accepted forms: an array [price, qty] (further elements are skipped) or an
// object with the members "0" (price) and "1" (qty) (other members are
// skipped). Each of the two is a JSON number or a JSON string holding a
// decimal float. A missing or unacceptable price fails with "Order price not
// found or invalid", then a missing or unacceptable qty with "Order qty not
// found or invalid"; any other kind of value fails on the price. The reader
// works on JSON text and on parsed values alike (json::read / read_value).
#pragma once

#include "base/json/json.hpp"

#include <string_view>

namespace qv::market {

struct DepthOrder {
  double price = 0;
  double qty = 0;
  friend bool operator==(const DepthOrder&, const DepthOrder&) = default;
};

inline constexpr std::string_view kOrderPriceInvalid = "Order price not found or invalid";
inline constexpr std::string_view kOrderQtyInvalid = "Order qty not found or invalid";

struct DepthOrderCodec {
  template <class Src>
  static bool read(Src& s, DepthOrder& out) {
    auto at = s.here();
    bool price_ok = false;
    bool qty_ok = false;
    json::Kind k = s.peek();
    if (k == json::Kind::Array) {
      if (!s.begin_array()) return false;
      for (std::size_t i = 0;; ++i) {
        bool has = false;
        if (!s.next_element(has, i == 0)) return false;
        if (!has) break;
        bool ok = i == 0 ? part(s, out.price, price_ok) : i == 1 ? part(s, out.qty, qty_ok) : s.skip_value();
        if (!ok) return false;
      }
    } else if (k == json::Kind::Object) {
      if (!s.begin_object()) return false;
      for (bool first = true;; first = false) {
        bool has = false;
        std::string_view key;
        if (!s.next_key(has, key, first)) return false;
        if (!has) break;
        bool ok = key == "0" ? part(s, out.price, price_ok) : key == "1" ? part(s, out.qty, qty_ok) : s.skip_value();
        if (!ok) return false;
      }
    } else if (k == json::Kind::Error || !s.skip_value()) {
      return false;
    }
    if (!price_ok) return s.fail_at(at, std::string(kOrderPriceInvalid));
    if (!qty_ok) return s.fail_at(at, std::string(kOrderQtyInvalid));
    return true;
  }

  template <class W>
  static void write(W& w, const DepthOrder& v) {
    w.begin_array();
    json::FloatText::write(w, v.price);
    json::FloatText::write(w, v.qty);
    w.end_array();
  }

 private:
  // One price or quantity: a number or a decimal text is usable; any other
  // well-formed value is skipped and unusable. False only with the source's
  // error set (malformed JSON, a number beyond the float range).
  template <class Src>
  static bool part(Src& s, double& out, bool& usable) {
    usable = false;
    json::Kind k = s.peek();
    if (k == json::Kind::Number) {
      usable = s.read_f64(out);
      return usable;
    }
    if (k == json::Kind::String) {
      std::string_view text;
      if (!s.read_str(text)) return false;
      auto v = qv::read_f64(text);
      if (v) out = *v;
      usable = v.has_value();
      return true;
    }
    return k != json::Kind::Error && s.skip_value();
  }
};

}  // namespace qv::market

template <>
struct qv::json::Codec<qv::market::DepthOrder> : qv::market::DepthOrderCodec {};
