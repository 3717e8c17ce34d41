#include "base/thread_name.hpp"

#include <pthread.h>

#include <cstring>

namespace qv {

std::string os_thread_name(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  if (name.size() <= kMaxThreadNameBytes) return std::string(name);
  std::size_t cut = kMaxThreadNameBytes;
  // Step back over continuation bytes (10xxxxxx) so the cut lands on the
  // first byte of a character.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

void set_current_thread_name(std::string_view name) {
  std::string cut = os_thread_name(name);
  pthread_setname_np(pthread_self(), cut.c_str());
}

std::string current_thread_name() {
  char buf[kMaxThreadNameBytes + 1] = {};
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
  return std::string(buf, ::strnlen(buf, sizeof buf));
}

}  // namespace qv
