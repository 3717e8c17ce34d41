#include "domain/paper/position_table_style.hpp"

#include <algorithm>
#include <cmath>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"
#include "base/numbers.hpp"

namespace qv::domain {

float PositionTableStyle::font_size() const {
  return std::isfinite(header_font_size) ? std::clamp(header_font_size, 10.0f, 20.0f) : kDefaultHeaderFontSize;
}

bool HeaderFontSizeCodec::read(qv::json::Source& s, float& out) {
  const qv::json::Kind k = s.peek();
  if (k == qv::json::Kind::Null) {
    if (!s.read_null()) return false;
    out = kDefaultHeaderFontSize;
    return true;
  }
  double v = 0;
  if (!s.read_f64(v, "f32")) return false;
  const float f = narrow_to_f32(v);
  out = std::isfinite(f) ? f : kDefaultHeaderFontSize;
  return true;
}

void HeaderFontSizeCodec::write(qv::json::Writer& w, float v) { w.f32(std::isfinite(v) ? v : kDefaultHeaderFontSize); }

bool operator==(const PositionTableStyle& a, const PositionTableStyle& b) { return qv::json::record_equal(a, b); }

}  // namespace qv::domain

QV_JSON_RECORD(::qv::domain::PositionTableStyle);
