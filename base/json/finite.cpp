#include "base/json/finite.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

#include <limits>

namespace qv::json::detail {

void note_non_finite(std::atomic<bool>& logged, double stand_in) {
  if (logged.exchange(true)) return;
  QV_LOG_WARN(log_target::kBaseJson, "a float that is not finite was written as {}", stand_in);
}

namespace {

template <class F>
bool read_finite(Source& s, F& out, F stand_in) {
  const Kind k = s.peek();
  if (k == Kind::Error) return false;
  if (k == Kind::Null) {
    if (!s.read_null()) return false;
    out = stand_in;
    return true;
  }
  if constexpr (std::is_same_v<F, double>) {
    return s.read_f64(out);
  } else {
    const Source::Mark at = s.mark();
    if (!s.read_f32(out)) return false;
    if (std::isfinite(out)) return true;
    // Beyond the f32 range: name the number as written.
    s.reset(at);
    double d = 0;
    if (!s.read_f64(d)) return false;
    return s.fail(msg::invalid_value(msg::describe_float(d), "f32"));
  }
}

}  // namespace

bool read_finite_f32(Source& s, float& out, float stand_in) { return read_finite(s, out, stand_in); }
bool read_finite_f64(Source& s, double& out, double stand_in) { return read_finite(s, out, stand_in); }

}  // namespace qv::json::detail
