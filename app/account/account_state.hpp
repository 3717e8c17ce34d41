// The account feature's state: the connection settings (the saved network
// record and the session token that is never saved), the account panel's
// inputs and status, and the session of the signed-in user. Built at
// start-up from the saved state and the credential store:
//
//   LoadedConnection loaded = load_connection_settings(saved, secrets, switches);
//   AccountRestore restore = restore_account_panel(loaded.settings, loaded.stored_session);
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/state/network.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "base/switches.hpp"

namespace qv::domain {
class SecretStore;
}

namespace qv::app {

struct State;

// The connection settings: the saved network record plus the session token
// that is never saved.
struct ConnectionSettings {
  Network network;
  std::optional<SecretString> session_token;
};

struct ServerSessionRecord {
  std::string refresh_token;
  std::string device_id;
  std::optional<std::string> username;
};

struct LoadedConnection {
  ConnectionSettings settings;
  std::optional<ServerSessionRecord> stored_session;
};

// The saved network (or the default one), normalised, with the stored session
// and proxy credentials from `secrets`.
LoadedConnection load_connection_settings(const State* saved, domain::SecretStore& secrets, const Switches& switches);

struct AccountPanel {
  std::string server_url_input;
  std::string proxy_input;
  std::string login_username_input;
  std::string account_status;
  bool restoring = false;
  std::optional<std::string> display_name;
};

struct AccountRestore {
  AccountPanel panel;
  std::optional<std::string> refresh_token;
  std::optional<std::string> username;
  bool pending_restore = false;
};

AccountRestore restore_account_panel(const ConnectionSettings& settings,
                                     const std::optional<ServerSessionRecord>& stored);

struct AccountSession {
  std::string device_id;
  std::optional<std::string> refresh_token;
  std::optional<std::string> username;
  std::chrono::system_clock::time_point created_at;
  std::chrono::system_clock::time_point last_token_refresh;
  bool busy = false;

  // Created and last refreshed at the wall-clock time of `clock`.
  static AccountSession create(std::string device_id, std::optional<std::string> refresh_token,
                               std::optional<std::string> username, const Clock& clock);
};

struct AccountState {
  ConnectionSettings connection;
  AccountPanel panel;
  std::optional<AccountSession> session;
};

}  // namespace qv::app
