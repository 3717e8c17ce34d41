#include "app/shell/login_command.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "domain/secrets.hpp"
#include "platform/credential_store.hpp"
#include "testing/http_server.hpp"
#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using testing::HttpResponse;

constexpr const char* kTokens =
    R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":900,"username":"alice","replaced":false,"user":null})";

// A pseudo-terminal: the command uses the terminal side, the test types on
// the other.
class Pty {
 public:
  Pty() {
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
  }
  ~Pty() {
    ::close(master_);
    ::close(slave_);
  }
  int terminal() const { return slave_; }

  // Reads what the command wrote until `needle` shows up (at most 10 s).
  bool wait_for(std::string_view needle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen_.find(needle) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) seen_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  void type(std::string_view text) { ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  const std::string& seen() const { return seen_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string seen_;
};

class LoginCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { use_server(server.url("/")); }
  void use_server(const std::string& url) { switches.server_url = url; }
  std::string server_url() const { return server.url("/"); }

  std::expected<void, std::string> login(std::optional<std::string> email, bool direct, ConsoleFds console) {
    return run_login_command(email, direct, store, switches, console);
  }

  // Runs the command on the terminal, answering the two prompts.
  std::expected<void, std::string> login_on_terminal(const std::string& email, const std::string& password) {
    std::expected<void, std::string> result;
    std::thread command([&] { result = login(std::nullopt, false, {pty.terminal(), pty.terminal()}); });
    EXPECT_TRUE(pty.wait_for("邮箱："));
    pty.type(email + "\n");
    EXPECT_TRUE(pty.wait_for("密码："));
    pty.type(password + "\n");
    command.join();
    return result;
  }

  testing::TempDir dir;
  Switches switches = testing::data_switches(dir.path());
  testing::HttpServer server;
  platform::MemoryCredentialBackend backend;
  domain::SecretStore store{backend, switches};
  Pty pty;
};

TEST_F(LoginCommandTest, SignsInOnTheTerminalWithAHiddenPasswordAndKeepsTheSession) {
  server.enqueue("/v1/auth/login", HttpResponse::json(200, kTokens));
  auto result = login_on_terminal("  alice@example.com ", "s3cret-pass");
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(pty.wait_for("登录成功，正在打开 Zeltrix…"));
  EXPECT_NE(pty.seen().find("alice@example.com"), std::string::npos) << "the e-mail is echoed";
  EXPECT_EQ(pty.seen().find("s3cret-pass"), std::string::npos) << "the password is not";

  ASSERT_EQ(server.requests().size(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  const std::string device_id = backend.peek(domain::kDeviceService, domain::kDeviceAccount).value_or("");
  EXPECT_TRUE(std::regex_match(device_id, std::regex("dev_[0-9a-f]{32}"))) << device_id;
  EXPECT_EQ(request.body, R"({"username":"alice@example.com","password":"s3cret-pass","device_id":")" + device_id +
                              R"("})");
  std::ifstream file(dir.path() / "device_id");
  std::string from_file;
  std::getline(file, from_file);
  EXPECT_EQ(from_file, device_id);
  EXPECT_EQ(backend.peek(domain::kServerService, server_url()),
            R"({"refresh_token":"rt-1","device_id":")" + device_id + R"(","username":"alice"})");
}

TEST_F(LoginCommandTest, ChecksBeforeThePasswordPrompt) {
  struct Case {
    std::optional<std::string> email;
    std::string server;
    std::string error;
  };
  const std::string ok = server_url();
  const std::vector<Case> cases = {
      {"   ", ok, "请输入有效的邮箱地址"},
      {"alice.example.com", ok, "请输入有效的邮箱地址"},
      {"a@b.c", "https://user:pw@accounts.example/", "登录服务器地址无效"},
      {"a@b.c", "https://accounts.example/?region=eu", "登录服务器地址无效"},
      {"a@b.c", "https://accounts.example/#top", "登录服务器地址无效"},
      {"a@b.c", "ftp://accounts.example", "登录服务器地址无效"},
      {"a@b.c", "accounts.example:8443", "登录服务器地址无效"},
      {"a@b.c", "http://10.0.0.5:8080", "远程登录服务器必须使用 HTTPS 或 WSS"},
      {"a@b.c", "ws://accounts.example", "远程登录服务器必须使用 HTTPS 或 WSS"},
      // A local plain address passes; the password then needs a terminal.
      {"a@b.c", "http://localhost:1", "无法从终端安全读取密码，请在交互式终端运行"},
  };
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  for (const Case& c : cases) {
    use_server(c.server);
    auto result = login(c.email, false, {pipe_fds[0], pipe_fds[1]});
    ASSERT_FALSE(result.has_value()) << c.server;
    EXPECT_EQ(result.error(), c.error) << c.email.value_or("") << " " << c.server;
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(backend.size(), 0u) << "no device id made before the password";
}

TEST_F(LoginCommandTest, WithoutAnEmailInputMustBeATerminal) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  auto result = login(std::nullopt, false, {pipe_fds[0], pipe_fds[1]});
  ::close(pipe_fds[1]);
  char c;
  EXPECT_EQ(::read(pipe_fds[0], &c, 1), 0) << "nothing was prompted";
  ::close(pipe_fds[0]);
  EXPECT_EQ(result.error(), "请提供邮箱，或在交互式终端运行 app login");
}

TEST_F(LoginCommandTest, EmptyPasswordIsRefusedWithoutARequest) {
  auto result = login_on_terminal("a@b.c", "");
  EXPECT_EQ(result.error(), "密码不能为空");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(LoginCommandTest, ServiceErrorsBecomeUserMessages) {
  server.enqueue("/v1/auth/login", HttpResponse::json(401, R"({"message":"Invalid Credentials"})"));
  EXPECT_EQ(login_on_terminal("a@b.c", "pw").error(), "邮箱或密码不对");
  server.enqueue("/v1/auth/login", HttpResponse::text(502, "bad gateway"));
  EXPECT_EQ(login_on_terminal("a@b.c", "pw").error(), "服务暂时不可用，请稍后再试");
  use_server("http://127.0.0.1:1");  // nothing listens
  EXPECT_EQ(login_on_terminal("a@b.c", "pw").error(), "连不上登录服务，请检查网络后重试");
}

TEST_F(LoginCommandTest, ASessionThatCannotBeKeptFailsTheCommand) {
  backend.refuse_writes(true);
  server.enqueue("/v1/auth/login", HttpResponse::json(200, kTokens));
  EXPECT_EQ(login_on_terminal("a@b.c", "pw").error(), "登录成功，但无法保存会话；请检查系统凭据库后重试");
}

TEST_F(LoginCommandTest, SavedNetworkSettingsChooseTheServerAndAccountCallsGoDirect) {
  // The saved proxy points at a port where nothing listens: the sign-in must
  // reach the account service without it, with or without --direct.
  std::ofstream(dir.path() / "saved-state.json")
      << R"({"network":{"proxy":{"scheme":"Http","host":"127.0.0.1","port":1,"auth":null},"server_url":")"
      << server_url() << R"(","trade_fetch_mode":{"type":"Server"}},"other":[1,2]})";
  use_server("https://unused.example");
  for (bool direct : {false, true}) {
    server.enqueue("/v1/auth/login", HttpResponse::json(200, kTokens));
    std::expected<void, std::string> result;
    std::thread command([&] { result = login("a@b.c", direct, {pty.terminal(), pty.terminal()}); });
    ASSERT_TRUE(pty.wait_for("密码："));
    pty.type("pw\n");
    command.join();
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(SignInErrorMessageTest, FirstMatchingRuleAfterLowerCasing) {
  struct Case {
    std::string error;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"Invalid credentials", "邮箱或密码不对"},
           {"login: Operation Timed Out after 30000 ms", "连不上登录服务，请检查网络后重试"},
           {"login: error trying to connect: Couldn't connect to server", "连不上登录服务，请检查网络后重试"},
           {"auth 502 Bad Gateway: ", "服务暂时不可用，请稍后再试"},
           {"invalid redirect: redirect uri mismatch", "Google 登录暂时不可用，请稍后再试"},
           {"redirect mismatch", "Google 回调地址不匹配"},
           {"Google sign-in is NOT CONFIGURED", "Google 登录尚未开通"},
           {"google token rejected", "Google 授权未完成，请重试"},
           {"用户已取消", "已取消 Google 授权"},
           {"TOKEN EXPIRED", "验证码或 Token 已过期"},
           {"invalid png avatar", "头像图片无效，请重新选择 PNG、JPG 或 WebP 图片"},
           {"something else", "操作暂时无法完成，请稍后再试"},
       }) {
    EXPECT_EQ(sign_in_error_message(c.error), c.message) << c.error;
  }
}

}  // namespace
}  // namespace qv::app
