// Reading files back in tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::testing {

// The whole content of the file; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

// The lines of a log file that start with '[' (its entries, not its session
// headers), each without its first `skip` bytes (a time stamp, say).
std::vector<std::string> log_entry_lines(const std::filesystem::path& path, std::size_t skip = 0);

}  // namespace qv::testing
