// The bytes of a scripted HttpResponse on the wire, ready for a writer that
// only waits and writes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "testing/http_message.hpp"

namespace qv::testing::detail {

struct WireResponse {
  std::chrono::milliseconds delay{0};  // before the head
  std::string head;                    // status line and headers, with the blank line
  std::vector<BodyPart> body;          // body bytes (chunk framing included) and their delays
  bool close_after = false;            // close the connection once written
};

// `method` is the request's method (HEAD gets no body); `keep_alive` whether
// the request allows the connection to stay open.
WireResponse to_wire(const HttpResponse& response, std::string_view method, bool keep_alive);

}  // namespace qv::testing::detail
