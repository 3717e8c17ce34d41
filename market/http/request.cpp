#include "market/http/request.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"

namespace qv::market::http {
namespace {

constexpr std::string_view kTarget = log_target::kMarketAdapterHttp;

std::string lossy_utf8(std::string&& bytes) {
  if (is_valid_utf8(bytes)) return std::move(bytes);
  // Each broken sequence (a lead byte and the continuation bytes it claims)
  // becomes one U+FFFD.
  std::string out;
  out.reserve(bytes.size() + 16);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    if (auto ch = decode_utf8(rest)) {
      out.append(rest.substr(0, ch->length));
      rest.remove_prefix(ch->length);
      continue;
    }
    auto lead = static_cast<unsigned char>(rest[0]);
    std::size_t claimed = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
    std::size_t skip = 1;
    while (skip < claimed && skip < rest.size() && (static_cast<unsigned char>(rest[skip]) & 0xC0) == 0x80) ++skip;
    append_utf8(out, U'\uFFFD');
    rest.remove_prefix(skip);
  }
  return out;
}

std::string content_type_text(const ResponseHead& head) {
  auto v = head.header("Content-Type");
  if (!v) return "unknown";
  for (char c : *v) {
    auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return "unknown";
  }
  return std::string(*v);
}

bool is_transient(const AdapterError& e) {
  if (e.kind() != AdapterError::Kind::Http || !e.failure()) return false;
  const RequestFailure& f = *e.failure();
  if (f.status == 429) return true;
  if (f.status != 0 && f.status >= 500 && f.status <= 599) return true;
  switch (f.kind) {
    case net::RequestFailureKind::Timeout:
    case net::RequestFailureKind::Connect:
    case net::RequestFailureKind::Body:
    case net::RequestFailureKind::Request: return true;
    default: return false;
  }
}

}  // namespace

std::string body_preview(std::string_view text, std::size_t max_chars) {
  std::string_view t = trim_white_space(text);
  std::size_t bytes = 0;
  std::size_t chars = 0;
  while (bytes < t.size() && chars < max_chars) {
    auto ch = decode_utf8(t.substr(bytes));
    bytes += ch ? ch->length : 1;
    ++chars;
  }
  std::string out(t.substr(0, bytes));
  if (bytes < t.size()) out += "...";
  return out;
}

std::expected<std::string, AdapterError> http_request_with_limits(LimitedClient& client,
                                                                  std::optional<std::string_view> method,
                                                                  std::string_view url, std::uint64_t weight,
                                                                  const std::optional<std::string>& json_body) {
  if (auto wait = client.limiter.acquire(weight)) {
    QV_LOG_WARN(kTarget, "Rate limit hit for: {}. Waiting for {}", url, duration_text(*wait));
    client.clock->sleep_for(*wait);
  }
  std::string_view verb = method.value_or("GET");
  net::http::Request request{.method = std::string(verb), .url = std::string(url), .json_body = json_body};
  bool exit_status = false;
  net::http::Outcome out = client.http->send(request, [&](const ResponseHead& head) {
    if (client.limiter.is_exit_status(head.status)) {
      exit_status = true;
      return net::http::HeadDecision::Drop;
    }
    client.limiter.record_response(head, weight);
    return net::http::HeadDecision::ReadBody;
  });
  if (exit_status) {
    std::uint16_t status = out.head->status;
    std::string message =
        fmt::format("HTTP error {} for: {}. Handle limiter exit status reached.", status_text(status), url);
    QV_LOG_ERROR(kTarget, "{}", message);
    return std::unexpected(AdapterError::http(RequestFailure::from_status(status, std::move(message))));
  }
  if (!out.head) return std::unexpected(AdapterError::http(RequestFailure::from_request_error(verb, url, *out.error)));
  std::string content_type = content_type_text(*out.head);
  std::uint16_t status = out.head->status;
  if (out.error) {
    return std::unexpected(
        AdapterError::http(RequestFailure::from_body_error(verb, url, status, content_type, *out.error)));
  }
  std::size_t response_len = out.body.size();
  std::string text = lossy_utf8(std::move(out.body));
  if (status >= 200 && status <= 299) return text;
  std::string message = fmt::format("{} {}: HTTP {} | content-type={} | response_len={} | preview={}", verb, url,
                                    status_text(status), content_type, response_len, body_preview(text, 200));
  QV_LOG_ERROR(kTarget, "{}", message);
  return std::unexpected(AdapterError::http(RequestFailure::from_status(status, std::move(message))));
}

std::expected<std::string, AdapterError> http_request_with_retries(LimitedClient& client, std::string_view url,
                                                                   std::uint64_t weight, std::uint64_t max_attempts) {
  std::uint64_t attempts = std::max<std::uint64_t>(max_attempts, 1);
  for (std::uint64_t attempt = 0;; ++attempt) {
    auto result = http_request_with_limits(client, std::nullopt, url, weight);
    if (result || !is_transient(result.error()) || attempt + 1 >= attempts) return result;
    auto delay = std::chrono::milliseconds(std::int64_t{250} << std::min<std::uint64_t>(attempt, 6));
    QV_LOG_WARN(kTarget, "Transient public-data request failure for {}; retrying in {}ms: {}", url, delay.count(),
                result.error().text());
    client.clock->sleep_for(delay);
  }
}

}  // namespace qv::market::http
