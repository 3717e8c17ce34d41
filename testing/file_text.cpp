#include "testing/file_text.hpp"

#include <fstream>
#include <sstream>

namespace qv::testing {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> log_entry_lines(const std::filesystem::path& path, std::size_t skip) {
  std::vector<std::string> out;
  std::istringstream in(file_text(path));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[")) out.push_back(line.substr(std::min(skip, line.size())));
  }
  return out;
}

}  // namespace qv::testing
