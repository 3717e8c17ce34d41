// Names of OS threads, as shown by `top -H`, debuggers and /proc.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The longest thread name the OS keeps, in bytes (without the terminator).
inline constexpr std::size_t kMaxThreadNameBytes = 15;

// `name` cut to kMaxThreadNameBytes, never inside a UTF-8 sequence. Names
// that fit are returned whole.
std::string os_thread_name(std::string_view name);

// Names the calling thread: the whole name where the OS allows, otherwise the
// cut of os_thread_name(). A name with an interior NUL ends there.
void set_current_thread_name(std::string_view name);

// The calling thread's name as the OS reports it.
std::string current_thread_name();

}  // namespace qv
