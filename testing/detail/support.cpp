#include "testing/detail/support.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/panic.hpp"

namespace qv::testing::detail {

void fail(const std::string& message) {
  QV_LOG_ERROR(log_target::kTesting, "{}", message);
  qv::panic(message);
}

}  // namespace qv::testing::detail
