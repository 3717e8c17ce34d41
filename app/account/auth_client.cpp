#include "app/account/auth_client.hpp"

#include <nlohmann/json.hpp>

#include <chrono>

#include "base/text.hpp"
#include "market/adapter_error.hpp"

namespace qv::app {
namespace {

bool success(std::uint16_t status) { return status >= 200 && status <= 299; }

// The rejection text: the reply's non-empty "message", else the status form.
AccountServiceError rejection_text(const net::http::Outcome& reply) {
  // A body cut off by an error counts as unreadable.
  const std::string body = reply.error ? std::string() : reply.body;
  nlohmann::json value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_object()) {
    auto it = value.find("message");
    if (it != value.end() && it->is_string()) {
      const auto& text = it->get_ref<const std::string&>();
      if (!text.empty()) return text;
    }
  }
  return fmt::format("auth {}: {}", market::status_text(reply.head->status), body);
}

// Sends one call; the transport failure is "{label}: {text}".
std::expected<net::http::Outcome, AccountServiceError> send_call(std::string_view server, std::string_view path,
                                                                    std::string body, std::string_view label,
                                                                    const std::optional<net::Proxy>& proxy) {
  net::http::Request request;
  request.method = "POST";
  request.url = server_http_base_url(server) + std::string(path);
  request.json_body = std::move(body);
  auto wipe = [&] { zeroize_string(*request.json_body); };
  if (is_insecure_remote_server_url(request.url)) {
    wipe();
    return std::unexpected(
        fmt::format("{}: refusing to send credentials over plain HTTP to a remote host", label));
  }
  auto client = account_http_client(proxy);
  net::http::Outcome out = client->send(request);
  wipe();
  if (!out.head) {
    // Connection failures read "error trying to connect: ..." like the other
    // network failures the user messages recognise.
    std::string text = out.error ? out.error->text : std::string("no response");
    if (out.error && out.error->is_connect) text = "error trying to connect: " + text;
    return std::unexpected(fmt::format("{}: {}", label, text));
  }
  return out;
}

}  // namespace

std::string server_http_base_url(std::string_view address) {
  std::string_view trimmed = trim_white_space(address);
  std::string base;
  if (trimmed.starts_with("ws://")) {
    base = "http://" + std::string(trimmed.substr(5));
  } else if (trimmed.starts_with("wss://")) {
    base = "https://" + std::string(trimmed.substr(6));
  } else if (trimmed.find("://") == std::string_view::npos) {
    base = "http://" + std::string(trimmed);
  } else {
    base = std::string(trimmed);
  }
  while (base.ends_with('/')) base.pop_back();
  return base;
}

std::shared_ptr<net::http::HttpClient> account_http_client(const std::optional<net::Proxy>&) {
  net::http::HttpClientOptions options;
  options.timeout = std::chrono::seconds(30);
  options.ignore_system_proxy = true;
  options.follow_redirects = false;
  return net::http::HttpClient::create(std::move(options));
}

std::expected<TokenResponse, AccountServiceError> read_token_reply(const net::http::Outcome& reply) {
  if (!success(reply.head->status)) return std::unexpected(rejection_text(reply));
  if (reply.error) return std::unexpected(fmt::format("auth json: {}", reply.error->text));
  auto record = json::read<TokenResponse>(reply.body);
  if (!record) return std::unexpected(fmt::format("auth json: {}", record.error().to_string()));
  return std::move(*record);
}

std::expected<TokenResponse, AccountServiceError> auth_login_blocking(std::string_view server,
                                                                      std::string_view username,
                                                                      const SecretString& password,
                                                                      std::string_view device_id,
                                                                      const std::optional<Network>& network) {
  PasswordLoginRequest body{std::string(username), password, std::string(device_id)};
  auto reply = send_call(server, "/v1/auth/login", json::write(body), "login",
                         network ? network->proxy : std::optional<net::Proxy>{});
  if (!reply) return std::unexpected(std::move(reply.error()));
  return read_token_reply(*reply);
}

}  // namespace qv::app
