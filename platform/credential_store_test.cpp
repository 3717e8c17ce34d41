#include "platform/credential_store.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/switches.hpp"
#include "testing/temp_dir.hpp"

extern char** environ;

namespace qv::platform {
namespace {

constexpr const char* kChildMarker = "QV_SECRET_SERVICE_CHILD";

TEST(CredentialTarget, AccountDotService) {
  EXPECT_EQ(credential_target_name("lanternwick.device", "id"), "id.lanternwick.device");
}

TEST(MemoryCredentialBackend, MissingIsNotAnErrorAndFailuresAreReported) {
  MemoryCredentialBackend store;
  auto missing = store.read("s", "a");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
  EXPECT_TRUE(store.remove("s", "a").has_value());
  ASSERT_TRUE(store.write("s", "a", "pw").has_value());
  EXPECT_EQ(store.read("s", "a").value()->expose(), "pw");
  store.refuse_writes(true);
  auto refused = store.write("s", "a", "other");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, CredentialError::Kind::Write);
  EXPECT_EQ(store.peek("s", "a"), "pw");
}

std::optional<std::string> find_program(const char* name) {
  const std::string dirs = environment_value("PATH").value_or("/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// Runs inside a private session bus with an unlocked keyring (see below).
TEST(SecretServiceLive, RoundTripsThroughTheKeyring) {
  if (!environment_value(kChildMarker)) GTEST_SKIP() << "runs inside its own session bus";
  auto store = make_secret_service_backend();
  const std::string service = "lanternwick.proxy";
  const std::string account = "http://127.0.0.1:8080";
  auto none = store->read(service, account);
  ASSERT_TRUE(none.has_value()) << none.error().to_string();
  EXPECT_FALSE(none->has_value());
  ASSERT_TRUE(store->write(service, account, R"({"username":"u","password":"p"})").has_value());
  ASSERT_TRUE(store->write("lanternwick.device", account, "dev_1").has_value());
  auto got = store->read(service, account);
  ASSERT_TRUE(got.has_value() && got->has_value());
  EXPECT_EQ((*got)->expose(), R"({"username":"u","password":"p"})");
  // The service attribute separates entries of one account.
  EXPECT_EQ(store->read("lanternwick.device", account).value()->expose(), "dev_1");
  ASSERT_TRUE(store->write(service, account, "second").has_value());
  EXPECT_EQ(store->read(service, account).value()->expose(), "second");
  ASSERT_TRUE(store->remove(service, account).has_value());
  EXPECT_FALSE(store->read(service, account).value().has_value());
  EXPECT_TRUE(store->remove(service, account).has_value());  // already gone
}

// Starts this test program again under dbus-run-session with a fresh
// gnome-keyring, its home in a temporary folder, running only the test above.
TEST(SecretServiceLive, InPrivateSessionBus) {
  if (environment_value(kChildMarker)) GTEST_SKIP();
  auto dbus = find_program("dbus-run-session");
  auto keyring = find_program("gnome-keyring-daemon");
  if (!dbus || !keyring) GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon not installed";
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / "data");
  std::filesystem::create_directories(home.path() / "runtime");
  std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string script =
      "echo test-password | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 90; "
      "exec \"$2\" --gtest_filter=SecretServiceLive.RoundTripsThroughTheKeyring";
  std::vector<std::string> args = {*dbus, "--", "/bin/sh", "-c", script, "sh", *keyring, self};
  std::vector<std::string> env_texts = {
      std::string(kChildMarker) + "=1",
      "HOME=" + home.path().string(),
      "XDG_DATA_HOME=" + (home.path() / "data").string(),
      "XDG_RUNTIME_DIR=" + (home.path() / "runtime").string(),
      "PATH=" + environment_value("PATH").value_or("/usr/bin:/bin"),
  };
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const auto v = environment_value(keep)) env_texts.push_back(std::string(keep) + "=" + *v);
  }
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, dbus->c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 90) GTEST_SKIP() << "the keyring daemon could not start here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the keyring round trip failed (see its output above)";
}

}  // namespace
}  // namespace qv::platform
