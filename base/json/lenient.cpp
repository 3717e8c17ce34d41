#include "base/json/lenient.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace qv::json::detail {

void note_fallback(std::string_view where, const ReadError& why) {
  QV_LOG_WARN(log_target::kBaseJson, "{}: unreadable value replaced by its fallback ({})", where, why.message);
}

}  // namespace qv::json::detail
