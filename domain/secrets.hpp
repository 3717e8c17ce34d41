// The secrets kept outside the saved state: the server session, the proxy
// credentials, the device id and the trading credential. They live in the
// operating system's credential store; in fixture mode (QUORVANE_FIXTURE
// present) they are owner-only files under "secrets" in the data directory.
// Secrets that older versions left in such files are moved into the store.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json/json.hpp"
#include "base/secret.hpp"
#include "base/switches.hpp"
#include "net/proxy.hpp"
#include "market/proxy_scheme.hpp"
#include "platform/credential_store.hpp"

namespace qv::domain {

inline constexpr std::string_view kServerKey = "server";
inline constexpr std::string_view kServerService = "lanternwick.server";
inline constexpr std::string_view kProxyKey = "proxy";
inline constexpr std::string_view kProxyService = "lanternwick.proxy";
inline constexpr std::string_view kDeviceKey = "device";
inline constexpr std::string_view kDeviceService = "lanternwick.device";
inline constexpr std::string_view kDeviceAccount = "id";
inline constexpr std::string_view kLighterService = "quorvane.trading.lighter.v1";

struct ServerSession {
  SecretString refresh_token;
  std::string device_id;
  std::string username;
  bool operator==(const ServerSession&) const = default;
};

// What the "server" entry holds: a session record, or any other non-blank
// text as it was stored.
using StoredServerSecret = std::variant<ServerSession, SecretString>;

// Whether secrets are kept in files (QUORVANE_FIXTURE present, any value).
bool fixture_mode(const Switches& switches);

// "{key}_{account}" with the account reduced to ASCII letters and digits
// (anything else one "_" per character), cut to 72 characters plus "_" and
// its FNV-1a hash when longer, "default" when empty.
std::string secret_file_name(std::string_view key, std::string_view account);
// The file under "secrets" in the data directory `data_dir`.
std::filesystem::path secret_file_path(const std::filesystem::path& data_dir, std::string_view key,
                                       std::string_view account);

// FNV-1a, 32 bits.
std::uint32_t fnv1a_32(std::string_view bytes);

// Logs a warning when secrets are kept in plain files; called at start-up.
void warn_if_secrets_in_files(const Switches& switches);

class SecretStore {
 public:
  // `switches`: fixture mode and the data directory.
  SecretStore(platform::CredentialBackend& backend, const Switches& switches);

  bool fixture_mode() const { return fixture_mode_; }
  // Where the secret files and the device id file live.
  const std::filesystem::path& data_dir() const { return data_dir_; }

  std::optional<SecretString> load_secret(std::string_view key, std::string_view service, std::string_view account);
  void store_secret(std::string_view key, std::string_view service, std::string_view account,
                    std::string_view secret);
  void delete_secret(std::string_view key, std::string_view service, std::string_view account);
  // True when the operating-system store took the value; false in fixture mode.
  bool credential_set(std::string_view service, std::string_view account, std::string_view secret);

  std::optional<StoredServerSecret> load_server_session(std::string_view server);
  void save_server_session(std::string_view server, const ServerSession& session);
  void store_server_secret(std::string_view server, std::string_view payload);
  void delete_server_session(std::string_view server);

  std::optional<net::ProxyAuth> load_proxy_auth(const net::Proxy& proxy);
  void save_proxy_auth(const net::Proxy& proxy);
  void delete_proxy_auth(const net::Proxy& proxy);

  // The trading credential: the store only, never files, errors returned.
  std::expected<std::optional<SecretString>, platform::CredentialError> credential_read(std::string_view service,
                                                                                         std::string_view account);
  std::expected<void, platform::CredentialError> credential_write(std::string_view service, std::string_view account,
                                                                  std::string_view secret);
  std::expected<void, platform::CredentialError> credential_delete(std::string_view service,
                                                                   std::string_view account);

 private:
  platform::CredentialBackend& backend_;
  bool fixture_mode_ = false;
  std::filesystem::path data_dir_;
};

// Writes the device id to "device_id" in the data directory `data_dir`;
// errors ignored.
void write_device_id_file(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace qv::domain


template <>
struct qv::json::Record<qv::domain::ServerSession> {
  using T = qv::domain::ServerSession;
  static constexpr std::string_view name = "ServerSession";
  static constexpr auto fields =
      std::make_tuple(required<qv::json::SecretText>("refresh_token", &T::refresh_token),
                      required("device_id", &T::device_id), required("username", &T::username));
};
