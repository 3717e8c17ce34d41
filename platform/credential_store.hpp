// The operating system's credential store behind a small interface: open an
// entry by service and account, read, write or delete its text, and report a
// missing entry apart from other failures. The Linux backend is the Secret
// Service (libsecret); MemoryCredentialBackend serves unit tests.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/secret.hpp"

namespace qv::platform {

struct CredentialError {
  enum class Kind { Open, Read, Write, Delete };
  Kind kind = Kind::Open;
  std::string detail;  // never holds the secret
  // "failed to open credential entry: {}", "failed to read credential: {}", ...
  std::string to_string() const;
};

// "{account}.{service}": the name under which the store lists an entry.
std::string credential_target_name(std::string_view service, std::string_view account);

class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;
  // None when the entry does not exist.
  virtual std::expected<std::optional<SecretString>, CredentialError> read(std::string_view service,
                                                                           std::string_view account) = 0;
  virtual std::expected<void, CredentialError> write(std::string_view service, std::string_view account,
                                                     std::string_view secret) = 0;
  // A missing entry is not an error.
  virtual std::expected<void, CredentialError> remove(std::string_view service, std::string_view account) = 0;
};

// The Secret Service of the session bus. Every operation fails with a clear
// error when no Secret Service answers.
std::unique_ptr<CredentialBackend> make_secret_service_backend();

// Entries in memory. Writes (or every operation) can be made to fail.
class MemoryCredentialBackend final : public CredentialBackend {
 public:
  std::expected<std::optional<SecretString>, CredentialError> read(std::string_view service,
                                                                   std::string_view account) override;
  std::expected<void, CredentialError> write(std::string_view service, std::string_view account,
                                             std::string_view secret) override;
  std::expected<void, CredentialError> remove(std::string_view service, std::string_view account) override;

  void refuse_writes(bool refuse) { refuse_writes_ = refuse; }
  void fail_everything(bool fail) { fail_everything_ = fail; }
  // The stored text, for assertions.
  std::optional<std::string> peek(std::string_view service, std::string_view account) const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, SecretString> entries_;
  bool refuse_writes_ = false;
  bool fail_everything_ = false;
};

}  // namespace qv::platform
