// A certificate authority made at test time: an EC P-256 key and a
// self-signed CA certificate, which then issues server certificates with the
// names and validity a test asks for. Everything is written as PEM into a
// folder so that clients can point at the CA file (curl's CAINFO, a TLS
// context's verify file).
//
//   TempDir dir;
//   TestCa ca(dir.path());
//   IssuedCert good = ca.issue();                        // 127.0.0.1 and localhost
//   IssuedCert expired = ca.issue({.not_before = -48h, .not_after = -24h}, "expired");
//   HttpServer https({.tls = good});
//   curl_easy_setopt(curl, CURLOPT_CAINFO, ca.cert_file().c_str());
//
// An untrusted certificate is one issued by a second TestCa that the client
// does not know.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::testing {

// A server certificate and its private key, as PEM text and as files.
struct IssuedCert {
  std::string cert_pem;  // the leaf certificate followed by the issuing CA
  std::string key_pem;   // unencrypted PKCS#8
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};

struct CertRequest {
  std::string common_name = "localhost";
  std::vector<std::string> dns_names = {"localhost"};
  std::vector<std::string> ip_addresses = {"127.0.0.1"};
  // Validity relative to the time of issue.
  std::chrono::seconds not_before = std::chrono::hours(-1);
  std::chrono::seconds not_after = std::chrono::hours(24);
};

class TestCa {
 public:
  // Creates the CA and writes "<folder>/<name>.pem" (the CA certificate) and
  // "<folder>/<name>.key". Panics when OpenSSL fails.
  explicit TestCa(std::filesystem::path folder, std::string name = "ca");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  const std::string& cert_pem() const { return cert_pem_; }
  const std::filesystem::path& cert_file() const { return cert_file_; }

  // Issues a server certificate signed by this CA and writes
  // "<folder>/<stem>.pem" and "<folder>/<stem>.key".
  IssuedCert issue(const CertRequest& request = {}, const std::string& stem = "server") const;

 private:
  struct Keys;
  std::filesystem::path folder_;
  std::string cert_pem_;
  std::filesystem::path cert_file_;
  std::unique_ptr<Keys> keys_;  // OpenSSL objects stay out of this header
};

}  // namespace qv::testing
