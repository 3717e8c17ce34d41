#include "platform/utf8.hpp"

#include <utf8proc.h>

namespace qv::platform {

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    if (*p < 0x80) {
      out.push_back(*p);
      ++p;
      --left;
      continue;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(left), &cp);
    if (n <= 0) {
      n = 1;
    } else {
      out.push_back(static_cast<char32_t>(cp));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace qv::platform
