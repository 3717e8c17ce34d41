// The console sign-in of "login": e-mail from the command line or a prompt,
// the password typed with echo off, the sign-in at the account service of the
// saved network settings, and the session kept in the credential store where
// the GUI finds it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qv {
struct Switches;
}

namespace qv::domain {
class SecretStore;
}

namespace qv::app {

struct ConsoleFds {
  int in = 0;
  int out = 1;
};

// Nothing on success ("登录成功，正在打开 Zeltrix…" has been written), else the
// Chinese error text to print before exiting with code 1. `switches`: the
// data directory of the saved network settings, and the server address
// used without them.
std::expected<void, std::string> run_login_command(const std::optional<std::string>& email, bool direct,
                                                   domain::SecretStore& store, const Switches& switches,
                                                   ConsoleFds console = {});

// The user's message for an account service error text: the first rule of
// the table that matches the Unicode lower-cased text.
std::string sign_in_error_message(std::string_view error);

}  // namespace qv::app
