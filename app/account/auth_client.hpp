// The account service client: the service base derived from the configured
// server address, one HTTP client per call (30 s for the whole request, no
// proxy of any kind, no redirects), and the reply readers. Every failure is
// one text:
//   builder     the HTTP client's own text
//   transport   "{label}: {client text}", e.g. "login: ..."
//   rejection   the reply's non-empty JSON "message", else "auth {status}: {body}"
//   decode      "auth json: {reader text}"
// Credentials never travel over plain http to a host that is not local: such
// a call fails in the transport form before anything is sent.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/auth_records.hpp"
#include "app/state/network.hpp"
#include "net/http/http_client.hpp"

namespace qv::app {

using AccountServiceError = std::string;

// Trimmed; "ws://" → "http://", "wss://" → "https://" (case-sensitive), no
// "://" anywhere → "http://" in front; every trailing "/" removed.
std::string server_http_base_url(std::string_view address);

// The HTTP client of one account call. `proxy` is accepted and ignored:
// account calls always go direct.
std::shared_ptr<net::http::HttpClient> account_http_client(const std::optional<net::Proxy>& proxy);

// The reply readers over a finished call.
std::expected<TokenResponse, AccountServiceError> read_token_reply(const net::http::Outcome& reply);

// The password sign-in of the console sign-in: POST "{base}/v1/auth/login"
// with {username, password, device_id}, waiting for the reply. `network` is
// accepted and ignored (see account_http_client).
std::expected<TokenResponse, AccountServiceError> auth_login_blocking(std::string_view server,
                                                                      std::string_view username,
                                                                      const SecretString& password,
                                                                      std::string_view device_id,
                                                                      const std::optional<Network>& network);

}  // namespace qv::app
