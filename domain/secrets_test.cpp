#include "domain/secrets.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "testing/log_capture.hpp"
#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::domain {
namespace {

namespace fs = std::filesystem;
using net::Proxy;
using net::ProxyAuth;
using net::ProxyScheme;

std::string contents(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

Proxy local_proxy(std::optional<ProxyAuth> auth) {
  return Proxy::validate(ProxyScheme::Http, "127.0.0.1", 8080, std::move(auth)).value();
}

class SecretsTest : public ::testing::Test {
 protected:
  static Switches in_folder(const fs::path& data, std::optional<std::string> fixture = std::nullopt) {
    Switches s = qv::testing::data_switches(data);
    s.fixture = std::move(fixture);
    return s;
  }

  qv::testing::TempDir dir;
  platform::MemoryCredentialBackend backend;
  SecretStore store{backend, in_folder(dir.path())};

  fs::path legacy(std::string_view key, std::string_view account, std::string_view text, unsigned mode = 0644) {
    fs::path p = secret_file_path(dir.path(), key, account);
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    ::chmod(p.c_str(), mode);
    return p;
  }
};

TEST(SecretFileName, SanitisesAndHashesLongAccounts) {
  EXPECT_EQ(secret_file_name("proxy", "http://127.0.0.1:8080"), "proxy_http___127_0_0_1_8080");
  EXPECT_EQ(secret_file_name("device", "id"), "device_id");
  EXPECT_EQ(secret_file_name("server", ""), "server_default");
  EXPECT_EQ(secret_file_name("server", "密码x"), "server___x");  // one "_" per character
  EXPECT_EQ(secret_file_name("server", "../../etc"), "server_______etc");
  const std::string letters(100, 'a');
  EXPECT_EQ(secret_file_name("server", letters), "server_" + std::string(72, 'a') + "_" +
                                                     fmt::format("{:08x}", fnv1a_32(letters)));
  EXPECT_EQ(fnv1a_32(""), 0x811c9dc5u);
  EXPECT_EQ(fnv1a_32("a"), 0xe40c292cu);
}

TEST_F(SecretsTest, ServerSessionRoundTripsThroughTheStore) {
  ServerSession session{SecretString("rt-1"), "dev_0123", "alice"};
  store.save_server_session("https://srv.example", session);
  EXPECT_EQ(backend.peek(kServerService, "https://srv.example"),
            R"({"refresh_token":"rt-1","device_id":"dev_0123","username":"alice"})");
  auto loaded = store.load_server_session("https://srv.example");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(std::get<ServerSession>(*loaded), session);
  store.delete_server_session("https://srv.example");
  EXPECT_FALSE(store.load_server_session("https://srv.example").has_value());
}

TEST_F(SecretsTest, BareAndBlankServerValues) {
  store.store_server_secret("s", "abc");
  auto bare = store.load_server_session("s");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(std::get<SecretString>(*bare).expose(), "abc");
  ASSERT_TRUE(backend.write(kServerService, "s", "   ").has_value());
  EXPECT_FALSE(store.load_server_session("s").has_value());
}

TEST_F(SecretsTest, FixtureModeUsesOwnerOnlyFilesAndNeverTheStore) {
  const Switches on = in_folder(dir.path(), "");  // present, whatever its value
  qv::testing::LogCapture log;
  warn_if_secrets_in_files(in_folder(dir.path()));
  EXPECT_FALSE(log.contains("secrets are kept in plain files"));
  warn_if_secrets_in_files(on);
  EXPECT_TRUE(log.contains("Fixture mode: secrets are kept in plain files under '" + (dir.path() / "secrets").string() +
                           "'"));
  SecretStore files(backend, on);
  EXPECT_TRUE(files.fixture_mode());
  files.save_server_session("https://srv", ServerSession{SecretString("rt"), "dev_1", "u"});
  const fs::path file = dir.path() / "secrets" / "server_https___srv";
  EXPECT_EQ(contents(file), R"({"refresh_token":"rt","device_id":"dev_1","username":"u"})");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(dir.path() / "secrets"), 0700u);
  EXPECT_EQ(backend.size(), 0u);
  EXPECT_FALSE(files.credential_set("a", "b", "c"));
  EXPECT_EQ(std::get<ServerSession>(files.load_server_session("https://srv").value()).username, "u");

  // An older, world-readable file is tightened when it is rewritten.
  fs::path old = legacy("device", "id", "dev_old", 0644);
  files.store_secret(kDeviceKey, kDeviceService, kDeviceAccount, "dev_new");
  EXPECT_EQ(contents(old), "dev_new");
  EXPECT_EQ(mode_of(old), 0600u);

  files.delete_server_session("https://srv");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SecretsTest, LegacyFileMigratesIntoTheStore) {
  fs::path file = legacy("proxy", "http://127.0.0.1:8080", "  {\"username\":\"u\",\"password\":\"p\"}\n");
  auto auth = store.load_proxy_auth(local_proxy(std::nullopt));
  ASSERT_TRUE(auth.has_value());
  EXPECT_EQ(auth->username, "u");
  EXPECT_EQ(auth->password.expose(), "p");
  EXPECT_EQ(backend.peek(kProxyService, "http://127.0.0.1:8080"), R"({"username":"u","password":"p"})");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SecretsTest, LegacyFileStaysOwnerOnlyWhenTheStoreRefuses) {
  backend.refuse_writes(true);
  qv::testing::LogCapture log;
  fs::path file = legacy("proxy", "http://127.0.0.1:8080", R"({"username":"u","password":"p"})", 0644);
  auto auth = store.load_proxy_auth(local_proxy(std::nullopt));
  ASSERT_TRUE(auth.has_value());
  EXPECT_EQ(auth->username, "u");
  EXPECT_TRUE(log.contains("System keychain unavailable; legacy proxy credential was not removed"));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(mode_of(file), 0600u);
  // A later successful migration removes it.
  backend.refuse_writes(false);
  ASSERT_TRUE(store.load_proxy_auth(local_proxy(std::nullopt)).has_value());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SecretsTest, StoreValueWinsAndRemovesTheLegacyFile) {
  ASSERT_TRUE(backend.write(kDeviceService, "id", "dev_store").has_value());
  fs::path file = legacy("device", "id", "dev_file");
  EXPECT_EQ(store.load_secret(kDeviceKey, kDeviceService, kDeviceAccount)->expose(), "dev_store");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SecretsTest, ProxyAuthSaveAndInvalidValues) {
  Proxy with_auth = local_proxy(ProxyAuth::create("user", SecretString("pw")).value());
  store.save_proxy_auth(with_auth);
  EXPECT_EQ(store.load_proxy_auth(with_auth)->password.expose(), "pw");
  // A proxy without credentials stores and deletes nothing.
  store.save_proxy_auth(local_proxy(std::nullopt));
  EXPECT_TRUE(store.load_proxy_auth(with_auth).has_value());

  qv::testing::LogCapture log;
  ASSERT_TRUE(backend.write(kProxyService, with_auth.plain_url(), "not json").has_value());
  EXPECT_FALSE(store.load_proxy_auth(with_auth).has_value());
  EXPECT_TRUE(log.contains("Proxy auth secret is invalid JSON for key=http://127.0.0.1:8080: "));
  EXPECT_FALSE(log.contains("not json"));
  // A reader error that would quote the stored text is not logged.
  ASSERT_TRUE(backend.write(kProxyService, with_auth.plain_url(), "\"hunter2\"").has_value());
  EXPECT_FALSE(store.load_proxy_auth(with_auth).has_value());
  EXPECT_FALSE(log.contains("hunter2"));

  store.delete_proxy_auth(with_auth);
  EXPECT_FALSE(backend.peek(kProxyService, with_auth.plain_url()).has_value());
}

TEST_F(SecretsTest, StoreFailureIsLoggedWithoutAFileFallback) {
  backend.refuse_writes(true);
  qv::testing::LogCapture log;
  store.store_secret(kDeviceKey, kDeviceService, kDeviceAccount, "dev_x");
  EXPECT_TRUE(log.contains("Failed to store device credential in the system keychain"));
  EXPECT_FALSE(fs::exists(dir.path() / "secrets"));
}

TEST_F(SecretsTest, TradingCredentialOperationsReportErrors) {
  SecretStore files(backend, in_folder(dir.path(), "1"));  // fixture mode is never consulted by these
  EXPECT_TRUE(files.credential_delete(kLighterService, "mainnet").has_value());
  EXPECT_FALSE(files.credential_read(kLighterService, "mainnet").value().has_value());
  ASSERT_TRUE(files.credential_write(kLighterService, "mainnet", "").has_value());
  EXPECT_FALSE(files.credential_read(kLighterService, "mainnet").value().has_value());  // empty is none
  ASSERT_TRUE(files.credential_write(kLighterService, "mainnet", "key").has_value());
  EXPECT_EQ(files.credential_read(kLighterService, "mainnet").value()->expose(), "key");
  EXPECT_FALSE(fs::exists(dir.path() / "secrets"));
  backend.fail_everything(true);
  auto err = files.credential_read(kLighterService, "mainnet");
  ASSERT_FALSE(err.has_value());
  EXPECT_EQ(err.error().kind, platform::CredentialError::Kind::Open);
  EXPECT_FALSE(files.credential_write(kLighterService, "mainnet", "k").has_value());
  EXPECT_FALSE(files.credential_delete(kLighterService, "mainnet").has_value());
}

TEST_F(SecretsTest, DeviceIdFile) {
  const SecretStore nested(backend, in_folder(dir.path() / "a" / "b"));
  EXPECT_EQ(nested.data_dir(), dir.path() / "a" / "b");
  write_device_id_file(nested.data_dir(), "dev_00ff");
  EXPECT_EQ(contents(dir.path() / "a" / "b" / "device_id"), "dev_00ff");
}

}  // namespace
}  // namespace qv::domain
