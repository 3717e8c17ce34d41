// Console input for the terminal commands: whether a descriptor is a
// terminal, reading one line, and reading one line with echo off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/secret.hpp"

namespace qv::platform {

bool is_terminal(int fd);

// Reads up to and including the next "\n" (or to the end of input) and
// returns the line without its "\r\n" or "\n"; none on a read error.
std::optional<std::string> read_line(int fd);

// Writes all of `text`; false on a write error.
bool write_all(int fd, std::string_view text);

// Turns echo off on the terminal `in_fd`, writes `prompt` to `out_fd`, reads
// one line, restores the terminal and ends the prompt's line. None when
// `in_fd` is not a terminal or cannot be read.
std::optional<SecretString> read_hidden_line(int in_fd, int out_fd, std::string_view prompt);

}  // namespace qv::platform
