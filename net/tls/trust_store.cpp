#include "net/tls/trust_store.hpp"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <openssl/x509.h>

namespace qv::net {

extern const char* const kEmbeddedRootCertificates;

namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string(fallback ? fallback : "");
}

bool file_holds_certificate(const std::string& path) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("-----BEGIN CERTIFICATE-----") != std::string::npos;
}

// A name such as "9d04f354.0": eight hex digits, a dot, a number.
bool hashed_name(const std::string& name) {
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  for (std::size_t i = 9; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

bool folder_holds_certificate(const std::string& list) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    std::error_code ec;
    if (!dir.empty()) {
      for (std::filesystem::directory_iterator it(dir, ec), last; !ec && it != last; it.increment(ec)) {
        if (hashed_name(it->path().filename().string())) return true;
      }
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::optional<TrustPaths> system_trust_paths() {
  TrustPaths paths{env_or(X509_get_default_cert_file_env(), X509_get_default_cert_file()),
                   env_or(X509_get_default_cert_dir_env(), X509_get_default_cert_dir())};
  if (!file_holds_certificate(paths.file)) paths.file.clear();
  if (!folder_holds_certificate(paths.dir)) paths.dir.clear();
  if (paths.file.empty() && paths.dir.empty()) return std::nullopt;
  return paths;
}

std::string_view built_in_root_certificates() { return kEmbeddedRootCertificates; }

}  // namespace qv::net
