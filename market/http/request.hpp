// The one REST request routine of the venue adapters: rate limit, send,
// classify failures into fixed user texts, log them, and hand back the body
// text. It blocks (limiter waits and retry delays sleep on the client's
// clock), so venue operations run on the runtime's blocking pool.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "market/adapter_error.hpp"
#include "market/exchange.hpp"
#include "market/http/decode.hpp"
#include "net/http/http_client.hpp"
#include "market/http/limiter.hpp"

namespace qv::market::http {

// The shared HTTP client and one venue worker's limiter (for Binance also the
// market its worker serves). Owned by that worker; lent to each request.
struct LimitedClient {
  std::shared_ptr<const net::http::HttpClient> http;
  Limiter limiter;
  Clock* clock = &system_clock();
  std::optional<MarketKind> market{};
};

// At most `max_chars` characters of the trimmed text, then "..." when cut.
std::string body_preview(std::string_view text, std::size_t max_chars);

// One request: GET when `method` is absent; `json_body` is sent as
// "application/json". The body comes back as text (invalid UTF-8 replaced).
std::expected<std::string, AdapterError> http_request_with_limits(LimitedClient& client,
                                                                  std::optional<std::string_view> method,
                                                                  std::string_view url, std::uint64_t weight,
                                                                  const std::optional<std::string>& json_body = {});

// The Lighter form: up to `max_attempts` tries (0 counts as 1) with a
// back-off of 250 ms << min(attempt, 6) after transient failures.
std::expected<std::string, AdapterError> http_request_with_retries(LimitedClient& client, std::string_view url,
                                                                   std::uint64_t weight, std::uint64_t max_attempts);

// The request, then decode_json_body of its text into T.
template <class T, class C = json::Auto>
std::expected<T, AdapterError> http_request_json(LimitedClient& client, std::optional<std::string_view> method,
                                                 std::string_view url, std::uint64_t weight,
                                                 const std::optional<std::string>& json_body = {}) {
  auto text = http_request_with_limits(client, method, url, weight, json_body);
  if (!text) return std::unexpected(std::move(text.error()));
  return decode_json_body<T, C>(url, *text);
}

}  // namespace qv::market::http
