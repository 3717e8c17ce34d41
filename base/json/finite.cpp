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
  // A number beyond the f32 range fails in the source ("invalid value:
  // floating point `1e+39`, expected f32").
  return read_with<Auto>(s, out);
}

}  // namespace

bool read_finite_f32(Source& s, float& out, float stand_in) { return read_finite(s, out, stand_in); }
bool read_finite_f64(Source& s, double& out, double stand_in) { return read_finite(s, out, stand_in); }

}  // namespace qv::json::detail
