// Switches records for tests: the program reads its environment only at
// start-up, so a test hands the code under test the record it wants.
//
//   SecretStore store{backend, testing::data_switches(dir.path())};
#pragma once

#include <filesystem>

#include "base/switches.hpp"

namespace qv::testing {

// Nothing set but the data directory (LANTERNWICK_DATA_PATH).
inline Switches data_switches(const std::filesystem::path& data) {
  Switches s;
  s.lanternwick_data_path = data.string();
  return s;
}

}  // namespace qv::testing
