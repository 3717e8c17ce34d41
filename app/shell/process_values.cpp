#include "app/shell/process_values.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "net/http/http_client.hpp"
#include "platform/system_info.hpp"

namespace qv::app {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Installed memory in bytes (saturating); none when unknown (none or 0).
std::optional<std::uint64_t> memory_bytes(std::optional<std::uint64_t> memory_kib) {
  if (!memory_kib || *memory_kib == 0) return std::nullopt;
  return *memory_kib > std::numeric_limits<std::uint64_t>::max() / 1024 ? std::numeric_limits<std::uint64_t>::max()
                                                                         : *memory_kib * 1024;
}

}  // namespace

FootprintResources compute_footprint_resources(std::optional<unsigned> cores_opt,
                                               std::optional<std::uint64_t> memory_kib) {
  const unsigned cores = cores_opt.value_or(2);
  FootprintResources r;
  std::uint64_t memory_cap = 2;
  r.cache_bytes = 128 * kMiB;
  if (const auto bytes = memory_bytes(memory_kib)) {
    const std::uint64_t memory = *bytes;
    memory_cap = memory / (512 * kMiB) + (memory < 512 * kMiB ? 1 : 0);
    r.cache_bytes = std::clamp<std::uint64_t>(memory / 32, 64 * kMiB, 512 * kMiB);
  }
  r.workers = cores < 2 ? 1u : static_cast<unsigned>(std::min<std::uint64_t>({cores - 1u, memory_cap, 8}));
  r.decode_slots = r.workers == 0 ? 1u : std::min(r.workers, 4u);
  return r;
}

std::string footprint_resources_line(std::optional<unsigned> cores, std::optional<std::uint64_t> memory_kib,
                                     const FootprintResources& r) {
  const auto bytes = memory_bytes(memory_kib);
  const std::string memory = bytes ? fmt::format("Some({})", *bytes) : std::string("None");
  return fmt::format("footprint resources: cores={} memory_bytes={} workers={} decode_slots={} cache_mib={}",
                     cores.value_or(2), memory, r.workers, r.decode_slots, r.cache_bytes / kMiB);
}

const FootprintResources& footprint_resources() {
  static const FootprintResources resources = [] {
    const auto cores = platform::available_cpu_count();
    const auto memory = platform::installed_memory_kib();
    FootprintResources r = compute_footprint_resources(cores, memory);
    QV_LOG_INFO(log_target::kAppFootprintResources, "{}", footprint_resources_line(cores, memory, r));
    return r;
  }();
  return resources;
}

TickHourFetchPermits& tick_hour_fetch_permits() {
  static TickHourFetchPermits permits(
      static_cast<std::ptrdiff_t>(footprint_resources().workers == 0 ? 2u : std::min(2 * footprint_resources().workers, 16u)));
  return permits;
}

TickValidationPermits& tick_validation_permits() {
  static TickValidationPermits permits(static_cast<std::ptrdiff_t>(footprint_resources().decode_slots));
  return permits;
}

namespace {

net::http::HttpClientOptions tick_hour_client_options() {
  net::http::HttpClientOptions options;
  options.timeout = std::chrono::milliseconds(0);
  options.connect_timeout = std::chrono::seconds(10);
  options.max_idle_age = std::chrono::seconds(90);
  return options;
}

}  // namespace

std::shared_ptr<net::http::HttpClient> tick_hour_http_client() {
  static const auto client = net::http::HttpClient::create(tick_hour_client_options());
  return client;
}

std::shared_ptr<net::http::HttpClient> direct_tick_hour_http_client() {
  static const auto client = [] {
    auto options = tick_hour_client_options();
    options.ignore_system_proxy = true;
    return net::http::HttpClient::create(std::move(options));
  }();
  return client;
}

const std::array<std::uint8_t, 65536>& alpha_multiply_table() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned b = 0; b < 256; ++b) {
        const float v = static_cast<float>(a) / 255.0f * static_cast<float>(b) + 0.5f;
        t[a * 256 + b] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
      }
    }
    return t;
  }();
  return table;
}

}  // namespace qv::app
