#include "app/account/account_state.hpp"

#include <utility>
#include <variant>

#include "app/state/state.hpp"
#include "base/panic.hpp"
#include "domain/secrets.hpp"

namespace qv::app {
namespace {

net::Proxy default_proxy() {
  auto proxy = net::Proxy::validate(net::ProxyScheme::Http, "127.0.0.1", 7890, std::nullopt);
  if (!proxy) panicf("the default proxy does not pass its own check: {}", proxy.error());
  return *proxy;
}

}  // namespace

LoadedConnection load_connection_settings(const State* saved, domain::SecretStore& secrets, const Switches& switches) {
  LoadedConnection out;
  Network& net = out.settings.network;
  net = saved != nullptr ? saved->network : default_network(switches);
  net.migrate_server_url();
  if (net.trade_fetch_mode == TradeFetchMode::Off) net.trade_fetch_mode = TradeFetchMode::Exchange;

  if (net.server_url) {
    if (auto stored = secrets.load_server_session(*net.server_url)) {
      if (const auto* session = std::get_if<domain::ServerSession>(&*stored)) {
        out.stored_session = ServerSessionRecord{std::string(session->refresh_token.expose()), session->device_id,
                                                 session->username.empty()
                                                     ? std::nullopt
                                                     : std::optional<std::string>(session->username)};
      } else {
        out.settings.session_token = std::get<SecretString>(*stored);
      }
    }
  }
  if (!net.proxy) net.proxy = default_proxy();
  if (!net.proxy->auth) {
    if (auto auth = secrets.load_proxy_auth(*net.proxy)) {
      auto checked = net::Proxy::validate(net.proxy->scheme, net.proxy->host, net.proxy->port, *auth);
      if (checked) net.proxy = std::move(*checked);
    }
  }
  return out;
}

AccountRestore restore_account_panel(const ConnectionSettings& settings,
                                     const std::optional<ServerSessionRecord>& stored) {
  AccountRestore out;
  out.panel.server_url_input = settings.network.server_url.value_or("");
  if (settings.network.proxy) out.panel.proxy_input = settings.network.proxy->to_url_string();
  if (stored) {
    out.panel.login_username_input = stored->username.value_or("");
    out.panel.restoring = true;
    out.panel.account_status = "正在恢复登录…";
    out.refresh_token = stored->refresh_token;
    out.username = stored->username;
    out.pending_restore = true;
  }
  return out;
}

AccountSession AccountSession::create(std::string device_id, std::optional<std::string> refresh_token,
                                      std::optional<std::string> username, const Clock& clock) {
  AccountSession s;
  s.device_id = std::move(device_id);
  s.refresh_token = std::move(refresh_token);
  s.username = std::move(username);
  s.created_at = s.last_token_refresh =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(clock.unix_millis()));
  return s;
}

}  // namespace qv::app
