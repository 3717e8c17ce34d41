// Build step: collects every non-ASCII character that appears in the program's
// sources and writes them, sorted, as a C++ array. The font atlas bakes these
// characters so that every UI text the program contains can be drawn.
//
// usage: collect_glyphs <output.cpp> <file listing one source path per line>
//
// The output is rewritten only when its content changes, so that an edit that
// adds no new character rebuilds nothing.

#include "base/text.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output.cpp> <source list>\n", argv[0]);
    return 2;
  }
  std::string list;
  if (!read_file(argv[2], list)) {
    std::fprintf(stderr, "collect_glyphs: cannot read %s\n", argv[2]);
    return 1;
  }

  std::vector<bool> seen(0x110000, false);
  std::istringstream paths(list);
  std::string path, text;
  while (std::getline(paths, path)) {
    if (path.empty()) continue;
    if (!read_file(path, text)) {
      std::fprintf(stderr, "collect_glyphs: cannot read %s\n", path.c_str());
      return 1;
    }
    for (char32_t cp : qv::decode_utf8_lossy(text)) {
      if (cp >= 0x80) seen[cp] = true;
    }
  }

  std::string out =
      "// Generated at build time from the program's sources by tools/collect_glyphs.cpp.\n"
      "#include <cstddef>\n\n"
      "namespace qv::platform::generated {\n"
      "extern const char32_t kSourceCodePoints[];\n"
      "extern const std::size_t kSourceCodePointCount;\n"
      "const char32_t kSourceCodePoints[] = {\n";
  std::size_t count = 0;
  char buf[32];
  for (std::size_t cp = 0; cp < seen.size(); ++cp) {
    if (!seen[cp]) continue;
    std::snprintf(buf, sizeof buf, "0x%05zX,", cp);
    out += (count % 10 == 0) ? "    " : " ";
    out += buf;
    if (++count % 10 == 0) out += '\n';
  }
  if (count == 0) out += "    0,";  // an array cannot be empty
  out += "\n};\nconst std::size_t kSourceCodePointCount = " + std::to_string(count) +
         ";\n}  // namespace qv::platform::generated\n";

  std::string old;
  if (read_file(argv[1], old) && old == out) return 0;
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "collect_glyphs: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
