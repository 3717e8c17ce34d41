#include "domain/secrets.hpp"
#include "base/json/record_table.hpp"

#include <system_error>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "platform/data_dirs.hpp"

namespace qv::domain {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = log_target::kDomainConfigAuth;
constexpr std::size_t kMaxAccountChars = 72;
constexpr std::size_t kMaxSecretFileBytes = 1u << 20;

fs::path secrets_dir(const fs::path& data_dir) { return data_dir / "secrets"; }

// The file's text trimmed; none when missing, unreadable or blank.
std::optional<SecretString> read_secret_file(const fs::path& path) {
  auto bytes = read_file(path, kMaxSecretFileBytes);
  if (!bytes) return std::nullopt;
  SecretString text(trim_white_space(*bytes));
  zeroize_string(*bytes);
  if (text.empty()) return std::nullopt;
  return text;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// Plain secret files are owner-only, whoever wrote them.
void make_owner_only(const fs::path& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

void write_secret_file(const fs::path& path, std::string_view secret) {
  if (!ensure_dir_owner_only(path.parent_path())) return;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) make_owner_only(path);
  (void)atomic_replace(path, secret);
}

}  // namespace

bool fixture_mode(const Switches& switches) { return switches.fixture.has_value(); }

std::uint32_t fnv1a_32(std::string_view bytes) {
  std::uint32_t h = 0x811c9dc5u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string secret_file_name(std::string_view key, std::string_view account) {
  std::string sanitized;
  std::string_view rest = account;
  while (!rest.empty()) {
    const unsigned char c = static_cast<unsigned char>(rest[0]);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    sanitized.push_back(keep ? static_cast<char>(c) : '_');
    auto ch = decode_utf8(rest);
    rest.remove_prefix(ch ? ch->length : 1);
  }
  if (sanitized.size() > kMaxAccountChars) {
    sanitized.resize(kMaxAccountChars);
    sanitized += fmt::format("_{:08x}", fnv1a_32(account));
  }
  if (sanitized.empty()) sanitized = "default";
  return fmt::format("{}_{}", key, sanitized);
}

fs::path secret_file_path(const fs::path& data_dir, std::string_view key, std::string_view account) {
  return secrets_dir(data_dir) / secret_file_name(key, account);
}

void warn_if_secrets_in_files(const Switches& switches) {
  if (!fixture_mode(switches)) return;
  QV_LOG_WARN(kTarget, "Fixture mode: secrets are kept in plain files under '{}'",
              secrets_dir(platform::data_path(switches)).string());
}

SecretStore::SecretStore(platform::CredentialBackend& backend, const Switches& switches)
    : backend_(backend), fixture_mode_(domain::fixture_mode(switches)), data_dir_(platform::data_path(switches)) {}

bool SecretStore::credential_set(std::string_view service, std::string_view account, std::string_view secret) {
  if (fixture_mode_) return false;
  return backend_.write(service, account, secret).has_value();
}

std::optional<SecretString> SecretStore::load_secret(std::string_view key, std::string_view service,
                                                     std::string_view account) {
  const fs::path file = secret_file_path(data_dir_, key, account);
  if (fixture_mode_) return read_secret_file(file);
  if (auto stored = backend_.read(service, account); stored && *stored && !(*stored)->empty()) {
    remove_quietly(file);
    return std::move(**stored);
  }
  auto legacy = read_secret_file(file);
  if (!legacy) return std::nullopt;
  // Left by an older version: keep it private until it is safely moved.
  make_owner_only(file);
  if (credential_set(service, account, legacy->expose())) {
    remove_quietly(file);
  } else {
    QV_LOG_WARN(kTarget, "System keychain unavailable; legacy {} credential was not removed", key);
  }
  return legacy;
}

void SecretStore::store_secret(std::string_view key, std::string_view service, std::string_view account,
                               std::string_view secret) {
  const fs::path file = secret_file_path(data_dir_, key, account);
  if (fixture_mode_) {
    write_secret_file(file, secret);
    return;
  }
  if (credential_set(service, account, secret)) {
    remove_quietly(file);
  } else {
    QV_LOG_ERROR(kTarget, "Failed to store {} credential in the system keychain", key);
  }
}

void SecretStore::delete_secret(std::string_view key, std::string_view service, std::string_view account) {
  remove_quietly(secret_file_path(data_dir_, key, account));
  if (!fixture_mode_) (void)backend_.remove(service, account);
}

std::optional<StoredServerSecret> SecretStore::load_server_session(std::string_view server) {
  auto value = load_secret(kServerKey, kServerService, server);
  if (!value) return std::nullopt;
  if (auto session = json::read<ServerSession>(value->expose())) return StoredServerSecret(std::move(*session));
  if (trim_white_space(value->expose()).empty()) return std::nullopt;
  return StoredServerSecret(std::move(*value));
}

void SecretStore::save_server_session(std::string_view server, const ServerSession& session) {
  std::string text = json::write(session);
  store_secret(kServerKey, kServerService, server, text);
  zeroize_string(text);
}

void SecretStore::store_server_secret(std::string_view server, std::string_view payload) {
  store_secret(kServerKey, kServerService, server, payload);
}

void SecretStore::delete_server_session(std::string_view server) {
  delete_secret(kServerKey, kServerService, server);
}

std::optional<net::ProxyAuth> SecretStore::load_proxy_auth(const net::Proxy& proxy) {
  const std::string account = proxy.plain_url();
  auto value = load_secret(kProxyKey, kProxyService, account);
  if (!value) return std::nullopt;
  auto auth = json::read<net::ProxyAuth>(value->expose());
  if (!auth) {
    // The reader's message may quote the secret: only where it failed.
    const auto at = auth.error().position.value_or(json::Position{});
    QV_LOG_WARN(kTarget, "Proxy auth secret is invalid JSON for key={}: unreadable ProxyAuth at line {} column {}",
                account, at.line, at.column);
    return std::nullopt;
  }
  return std::move(*auth);
}

void SecretStore::save_proxy_auth(const net::Proxy& proxy) {
  if (!proxy.auth) return;
  std::string text = json::write(*proxy.auth);
  store_secret(kProxyKey, kProxyService, proxy.plain_url(), text);
  zeroize_string(text);
}

void SecretStore::delete_proxy_auth(const net::Proxy& proxy) {
  delete_secret(kProxyKey, kProxyService, proxy.plain_url());
}

std::expected<std::optional<SecretString>, platform::CredentialError> SecretStore::credential_read(
    std::string_view service, std::string_view account) {
  auto value = backend_.read(service, account);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value && (*value)->empty()) return std::optional<SecretString>{};
  return value;
}

std::expected<void, platform::CredentialError> SecretStore::credential_write(std::string_view service,
                                                                             std::string_view account,
                                                                             std::string_view secret) {
  return backend_.write(service, account, secret);
}

std::expected<void, platform::CredentialError> SecretStore::credential_delete(std::string_view service,
                                                                              std::string_view account) {
  return backend_.remove(service, account);
}

void write_device_id_file(const fs::path& data_dir, std::string_view id) {
  const fs::path path = data_dir / "device_id";
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  (void)atomic_replace(path, id);
}

}  // namespace qv::domain

// Record tables.
QV_JSON_RECORD(::qv::domain::ServerSession);
