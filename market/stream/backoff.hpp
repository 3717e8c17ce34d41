// The reconnect delay of the stream tasks: doubling from 500 ms to at most
// 30 s, and a random factor in [0.75, 1.25) on every wait. The arithmetic is
// single precision, as the delays have always been computed.
#pragma once

#include <chrono>
#include <cstdint>

namespace qv::market {

using Backoff = std::chrono::nanoseconds;

inline constexpr Backoff kInitialBackoff = std::chrono::milliseconds(500);
inline constexpr Backoff kMaxBackoff = std::chrono::seconds(30);

// Doubles `backoff` in place, capped at 30 s.
void next_reconnect_backoff(Backoff& backoff);
// The delay to wait now, from the random word `r`.
Backoff jittered_backoff(Backoff backoff, std::uint32_t r);
// The same with a word from the thread's cryptographically seeded generator.
Backoff jittered_backoff(Backoff backoff);

}  // namespace qv::market
