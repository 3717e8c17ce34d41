// Why one connection of a stream task ended: the text is the Disconnected
// reason as consumers see it, the kind is what the task itself branches on
// (a depth recovery stop is logged and may ask the venue to start its books
// over; other stops are not).
#pragma once

#include <cstdint>
#include <string>

namespace qv::market {

struct StreamStop {
  enum class Kind : std::uint8_t {
    Transport,      // the I/O task failed or ended
    Parse,          // the venue's parser refused a message
    DepthRecovery,  // the depth watchdog no longer trusts the books
  };
  Kind kind = Kind::Transport;
  std::string text;

  bool operator==(const StreamStop&) const = default;
};

}  // namespace qv::market
