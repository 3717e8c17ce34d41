#include "app/version.hpp"

namespace qv::app {
std::string_view version() { return "0.1.0"; }
}  // namespace qv::app
