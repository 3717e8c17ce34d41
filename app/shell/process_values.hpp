// Values computed once per process, on first use: the footprint work budget
// derived from the machine, the two concurrency limits built from it, the
// tick-hour HTTP clients and the alpha multiplication table of the colour
// helpers. The symbol-icon loader is in app/ui/symbol_icons.hpp, the
// process's empty lock-protected maps in base/locked_map.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>

namespace qv::net::http {
class HttpClient;
}

namespace qv::app {

struct FootprintResources {
  unsigned workers = 1;       // 1..8
  unsigned decode_slots = 1;  // 1..4
  std::uint64_t cache_bytes = std::uint64_t{128} << 20;  // 64..512 MiB
  bool operator==(const FootprintResources&) const = default;
};

// The budget for `cores` processors (none: unknown, taken as 2) and
// `memory_kib` of installed memory (none or 0: unknown).
FootprintResources compute_footprint_resources(std::optional<unsigned> cores, std::optional<std::uint64_t> memory_kib);
// The log line of the computed budget.
std::string footprint_resources_line(std::optional<unsigned> cores, std::optional<std::uint64_t> memory_kib,
                                     const FootprintResources& resources);

const FootprintResources& footprint_resources();

using TickHourFetchPermits = std::counting_semaphore<16>;
using TickValidationPermits = std::counting_semaphore<4>;
// 2 × workers permits, at most 16.
TickHourFetchPermits& tick_hour_fetch_permits();
// decode_slots permits.
TickValidationPermits& tick_validation_permits();

// The HTTP clients of the tick-hour archive: connect time-out 10 s, idle
// connections kept 90 s, no overall time-out (TCP no-delay is the client's
// default). Neither follows the environment's proxy variables: the proxy a
// trader configures is the only proxy the program uses.
std::shared_ptr<net::http::HttpClient> tick_hour_http_client();
std::shared_ptr<net::http::HttpClient> direct_tick_hour_http_client();

// Entry a × 256 + b: round(a × b ÷ 255), as the float a ÷ 255 × b + 0.5
// truncated and clamped to 0..255.
const std::array<std::uint8_t, 65536>& alpha_multiply_table();

}  // namespace qv::app
