#include "net/tls/trust_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testing/temp_dir.hpp"
#include "testing/test_ca.hpp"

namespace qv::net {
namespace {

// Sets an environment variable for the scope of one case.
class EnvSetting {
 public:
  EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(TrustStore, TheSystemStoreAsOpenSslFindsItBuiltInRootsOnlyWithoutOne) {
  qv::testing::TempDir dir;
  qv::testing::TestCa ca(dir.path());
  const auto empty_file = dir.path() / "empty.pem";
  std::ofstream(empty_file) << "no certificates here\n";
  const auto empty_dir = dir.path() / "empty-dir";
  const auto hashed_dir = dir.path() / "hashed-dir";
  std::filesystem::create_directories(empty_dir);
  std::filesystem::create_directories(hashed_dir);
  std::filesystem::copy_file(ca.cert_file(), hashed_dir / "0a1b2c3d.0");
  std::filesystem::copy_file(ca.cert_file(), empty_dir / "not-hashed.pem");

  struct Case {
    std::string name;
    std::string file, dir;  // SSL_CERT_FILE, SSL_CERT_DIR
    std::optional<TrustPaths> expected;
  };
  const Case cases[] = {
      {"a bundle file", ca.cert_file().string(), empty_dir.string(), TrustPaths{ca.cert_file().string(), ""}},
      {"a hashed folder", empty_file.string(), hashed_dir.string(), TrustPaths{"", hashed_dir.string()}},
      {"folder list", empty_file.string(), empty_dir.string() + ":" + hashed_dir.string(),
       TrustPaths{"", empty_dir.string() + ":" + hashed_dir.string()}},
      {"no store", empty_file.string(), empty_dir.string(), std::nullopt},
      {"missing paths", (dir.path() / "gone.pem").string(), (dir.path() / "gone").string(), std::nullopt},
  };
  for (const auto& c : cases) {
    EnvSetting file("SSL_CERT_FILE", c.file);
    EnvSetting folder("SSL_CERT_DIR", c.dir);
    auto got = system_trust_paths();
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->file, c.expected->file) << c.name;
      EXPECT_EQ(got->dir, c.expected->dir) << c.name;
    }
  }
  EXPECT_NE(built_in_root_certificates().find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
}

}  // namespace
}  // namespace qv::net
