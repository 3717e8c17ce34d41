#include "net/net_error.hpp"

namespace qv::net {

std::string to_string(const NetError& e) {
  switch (e.kind()) {
    case NetError::Kind::Parsing: return fmt::format("Parsing: {}", e.text());
    case NetError::Kind::Stream: return fmt::format("Stream: {}", e.text());
    case NetError::Kind::InvalidRequest: return fmt::format("Invalid request: {}", e.text());
  }
  return e.text();
}

}  // namespace qv::net
