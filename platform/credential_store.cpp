#include "platform/credential_store.hpp"

#include <libsecret/secret.h>

#include <fmt/format.h>

namespace qv::platform {

std::string CredentialError::to_string() const {
  switch (kind) {
    case Kind::Open:
      return fmt::format("failed to open credential entry: {}", detail);
    case Kind::Read:
      return fmt::format("failed to read credential: {}", detail);
    case Kind::Write:
      return fmt::format("failed to write credential: {}", detail);
    case Kind::Delete:
      return fmt::format("failed to delete credential: {}", detail);
  }
  return detail;
}

std::string credential_target_name(std::string_view service, std::string_view account) {
  return fmt::format("{}.{}", account, service);
}

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.lanternwick.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Takes ownership of a GError and turns it into our error. Errors of the bus
// or the service itself mean the entry could not be reached at all.
CredentialError take_error(GError* error, CredentialError::Kind operation_kind) {
  CredentialError out;
  out.detail = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  const bool unreachable = error != nullptr && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR);
  out.kind = unreachable ? CredentialError::Kind::Open : operation_kind;
  if (error != nullptr) g_error_free(error);
  return out;
}

class SecretServiceBackend final : public CredentialBackend {
 public:
  std::expected<std::optional<SecretString>, CredentialError> read(std::string_view service,
                                                                   std::string_view account) override {
    const std::string s(service), a(account);
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                                               a.c_str(), nullptr);
    if (error != nullptr) return std::unexpected(take_error(error, CredentialError::Kind::Read));
    if (value == nullptr) return std::optional<SecretString>{};
    SecretString out{std::string_view(value)};
    secret_password_free(value);  // wipes the buffer
    return std::optional<SecretString>(std::move(out));
  }

  std::expected<void, CredentialError> write(std::string_view service, std::string_view account,
                                             std::string_view secret) override {
    const std::string s(service), a(account);
    const std::string label = credential_target_name(service, account);
    std::string text(secret);
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                                   nullptr, &error, "service", s.c_str(), "account", a.c_str(),
                                                   nullptr);
    zeroize_string(text);
    if (error != nullptr) return std::unexpected(take_error(error, CredentialError::Kind::Write));
    if (!ok) return std::unexpected(CredentialError{CredentialError::Kind::Write, "the store refused the value"});
    return {};
  }

  std::expected<void, CredentialError> remove(std::string_view service, std::string_view account) override {
    const std::string s(service), a(account);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
    // A false result without an error means there was nothing to delete.
    if (error != nullptr) return std::unexpected(take_error(error, CredentialError::Kind::Delete));
    return {};
  }
};

}  // namespace

std::unique_ptr<CredentialBackend> make_secret_service_backend() { return std::make_unique<SecretServiceBackend>(); }

std::expected<std::optional<SecretString>, CredentialError> MemoryCredentialBackend::read(std::string_view service,
                                                                                          std::string_view account) {
  std::lock_guard lock(mutex_);
  if (fail_everything_) return std::unexpected(CredentialError{CredentialError::Kind::Open, "store unavailable"});
  auto it = entries_.find({std::string(service), std::string(account)});
  if (it == entries_.end()) return std::optional<SecretString>{};
  return std::optional<SecretString>(it->second);
}

std::expected<void, CredentialError> MemoryCredentialBackend::write(std::string_view service,
                                                                    std::string_view account,
                                                                    std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (fail_everything_) return std::unexpected(CredentialError{CredentialError::Kind::Open, "store unavailable"});
  if (refuse_writes_) return std::unexpected(CredentialError{CredentialError::Kind::Write, "write refused"});
  entries_.insert_or_assign({std::string(service), std::string(account)}, SecretString(secret));
  return {};
}

std::expected<void, CredentialError> MemoryCredentialBackend::remove(std::string_view service,
                                                                     std::string_view account) {
  std::lock_guard lock(mutex_);
  if (fail_everything_) return std::unexpected(CredentialError{CredentialError::Kind::Open, "store unavailable"});
  entries_.erase({std::string(service), std::string(account)});
  return {};
}

std::optional<std::string> MemoryCredentialBackend::peek(std::string_view service, std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find({std::string(service), std::string(account)});
  if (it == entries_.end()) return std::nullopt;
  return std::string(it->second.expose());
}

std::size_t MemoryCredentialBackend::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace qv::platform
