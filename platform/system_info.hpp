// Machine facts that size the program's worker pools.
#pragma once

#include <cstdint>
#include <optional>

namespace qv::platform {

// Processors this process may run on; none when it cannot be told.
std::optional<unsigned> available_cpu_count();
// Installed physical memory in KiB (MemTotal); none when it cannot be read.
std::optional<std::uint64_t> installed_memory_kib();

}  // namespace qv::platform
