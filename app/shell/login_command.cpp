#include "app/shell/login_command.hpp"
#include "base/json/record_table.hpp"

#include <array>
#include <variant>

#include "app/account/auth_client.hpp"
#include "app/account/device_id.hpp"
#include "app/state/network.hpp"
#include "base/text.hpp"
#include "domain/saved_state.hpp"
#include "domain/secrets.hpp"
#include "net/url.hpp"
#include "platform/console.hpp"
#include "platform/data_dirs.hpp"

namespace qv::app {
namespace {

// The part of the saved state the sign-in reads.
struct SavedNetwork {
  Network network;
};

}  // namespace
}  // namespace qv::app

template <>
struct qv::json::Record<qv::app::SavedNetwork> {
  using T = qv::app::SavedNetwork;
  static constexpr std::string_view name = "State";
  static constexpr auto fields = std::make_tuple(defaulted("network", &T::network));
};

namespace qv::app {
namespace {

using Failure = std::unexpected<std::string>;

Network saved_or_default_network(const Switches& switches) {
  auto state = domain::load_saved_state<SavedNetwork>(
      platform::data_path(switches), "saved-state.json",
      [](std::string_view bytes) -> std::expected<SavedNetwork, std::string> {
        auto read = json::read<SavedNetwork>(bytes);
        if (!read) return std::unexpected(read.error().to_string());
        return std::move(*read);
      });
  Network network = state ? std::move(state->network) : default_network(switches);
  network.migrate_server_url();
  return network;
}

bool acceptable_server_url(std::string_view address) {
  if (!is_valid_server_url(address)) return false;
  auto url = net::parse_url(address);
  return url && url->username.empty() && url->password.empty() && !url->query && !url->fragment;
}

}  // namespace

std::expected<void, std::string> run_login_command(const std::optional<std::string>& email_arg, bool direct,
                                                   domain::SecretStore& store, const Switches& switches,
                                                   ConsoleFds console) {
  std::string email_line;
  if (email_arg) {
    email_line = *email_arg;
  } else {
    if (!platform::is_terminal(console.in)) return Failure("请提供邮箱，或在交互式终端运行 app login");
    if (!platform::write_all(console.out, "邮箱：")) return Failure("无法显示邮箱输入提示");
    auto line = platform::read_line(console.in);
    if (!line) return Failure("无法读取邮箱");
    email_line = std::move(*line);
  }
  const std::string email(trim_white_space(email_line));
  if (email.find('@') == std::string::npos) return Failure("请输入有效的邮箱地址");

  Network network = saved_or_default_network(switches);
  const std::string server = network.server_url.value_or("");
  if (!acceptable_server_url(server)) return Failure("登录服务器地址无效");
  if (is_insecure_remote_server_url(server)) return Failure("远程登录服务器必须使用 HTTPS 或 WSS");

  auto password = platform::read_hidden_line(console.in, console.out, "密码：");
  if (!password) return Failure("无法从终端安全读取密码，请在交互式终端运行");
  if (password->empty()) return Failure("密码不能为空");

  const std::string device_id = load_or_create_device_id(store);
  std::optional<Network> via_proxy;
  if (network.proxy && !direct) via_proxy = network;
  auto tokens = auth_login_blocking(server, email, *password, device_id, via_proxy);
  password->clear();
  if (!tokens) return Failure(sign_in_error_message(tokens.error()));

  const domain::ServerSession session{tokens->refresh_token, device_id, tokens->username};
  store.save_server_session(server, session);
  auto stored = store.load_server_session(server);
  const auto* read_back = stored ? std::get_if<domain::ServerSession>(&*stored) : nullptr;
  if (read_back == nullptr || !(read_back->refresh_token == session.refresh_token) ||
      read_back->device_id != session.device_id) {
    return Failure("登录成功，但无法保存会话；请检查系统凭据库后重试");
  }
  (void)platform::write_all(console.out, "登录成功，正在打开 Zeltrix…\n");
  return {};
}

std::string sign_in_error_message(std::string_view error) {
  struct Rule {
    std::array<std::string_view, 5> any;  // the rule holds when the text contains one of these
    std::string_view message;
  };
  static constexpr std::array<Rule, 24> kRules{{
      {{"invalid credentials"}, "邮箱或密码不对"},
      {{"email already"}, "该邮箱已注册，请直接登录"},
      {{"password already set"}, "该账户已经设置密码，请输入当前密码"},
      {{"password too short"}, "密码至少 8 位"},
      {{"invalid email"}, "邮箱格式不对"},
      {{"invalid png avatar", "invalid avatar"}, "头像图片无效，请重新选择 PNG、JPG 或 WebP 图片"},
      {{"avatar image must be at least"}, "头像图片至少需要 64 × 64 像素"},
      {{"avatar image dimensions are too large"}, "头像图片尺寸过大"},
      {{"avatar storage unavailable"}, "头像暂时无法保存，请稍后重试"},
      {{"email verification required"}, "请先完成邮箱验证"},
      {{"invalid verification code"}, "验证码不正确"},
      {{"too many verification attempts"}, "验证码错误次数过多，请重新发送"},
      {{"token expired"}, "验证码或 Token 已过期"},
      {{"email service is not configured", "verification email failed", "password reset email failed"},
       "验证码暂时无法发送，请稍后再试"},
      {{"account is unavailable"}, "账户已暂停或禁用，请联系管理员"},
      {{"502"}, "服务暂时不可用，请稍后再试"},
      {{"timed out", "timeout", "error sending request", "error trying to connect", "connection reset"},
       "连不上登录服务，请检查网络后重试"},
      {{"google sign-in failed", "google token"}, "Google 授权未完成，请重试"},
      {{"sign in with google"}, "这个账号请用 Google 登录"},
      {{}, ""},  // "google" and "not configured": checked below
      {{"未返回授权码"}, "没有收到 Google 授权码，请重试"},
      {{"access_denied", "已取消"}, "已取消 Google 授权"},
      {{"invalid redirect"}, "Google 登录暂时不可用，请稍后再试"},
      {{"redirect"}, "Google 回调地址不匹配"},
  }};
  const std::string lower = to_lower_unicode(error);
  auto contains = [&](std::string_view needle) { return lower.find(needle) != std::string::npos; };
  for (const Rule& rule : kRules) {
    if (rule.message.empty()) {
      if (contains("google") && contains("not configured")) return "Google 登录尚未开通";
      continue;
    }
    for (std::string_view needle : rule.any) {
      if (!needle.empty() && contains(needle)) return std::string(rule.message);
    }
  }
  return "操作暂时无法完成，请稍后再试";
}

}  // namespace qv::app
