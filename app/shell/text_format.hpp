// Short texts of numbers and instants, and the caption rows of the account
// dialog's lists of login tokens and device sessions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/account/auth_records.hpp"

namespace qv::app {

// "1023 B", "1.0 KB", "1.5 MB", "1.00 GB" (powers of 1024).
std::string format_byte_size(std::uint64_t bytes);
// The local "%Y-%m-%d %H:%M" of Unix milliseconds (floored to the second);
// "—" outside the calendar's range.
std::string format_local_minute(std::int64_t unix_ms);

// The captions of the two labels of each row.
std::array<std::string, 2> access_code_usage_captions(const AccessCodeInfo& code);
std::array<std::string, 2> session_activity_captions(const UserSessionInfo& session);

// One label "{icon}  {caption}" at font size 10 in the weak text colour.
void icon_caption_label(char32_t icon, std::string_view caption);
void access_code_usage_row(const AccessCodeInfo& code);
void session_activity_row(const UserSessionInfo& session);

}  // namespace qv::app
