#include "market/http/decode.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/text.hpp"
#include "market/http/request.hpp"

namespace qv::market::http {
namespace {
constexpr std::string_view kTarget = log_target::kMarketAdapterHttp;

AdapterError logged(std::string message) {
  QV_LOG_ERROR(kTarget, "{}", message);
  return AdapterError::parsing(std::move(message));
}
}  // namespace

namespace detail {

std::optional<AdapterError> reject_non_json(std::string_view url, std::string_view body) {
  std::string_view trimmed = trim_white_space(body);
  if (trimmed.empty()) return logged(fmt::format("Empty response body | url={}", url));
  if (trimmed.front() == '<') {
    return logged(fmt::format("Non-JSON (HTML?) response | url={} | len={} | preview={}", url, body.size(),
                              body_preview(trimmed, 200)));
  }
  return std::nullopt;
}

AdapterError json_failure(std::string_view url, std::string_view body, const json::ReadError& error) {
  return logged(fmt::format("JSON parse failed: {} | url={} | response_len={} | preview={}", error.to_string(), url,
                            body.size(), body_preview(body, 200)));
}

}  // namespace detail

bool log_unsupported_ticker(Exchange exchange, std::string_view symbol, bool warn) {
  std::string_view rest = symbol;
  while (!rest.empty()) {
    auto ch = decode_utf8(rest);
    char32_t c = ch ? ch->code_point : U'\uFFFD';
    std::size_t len = ch ? ch->length : 1;
    if (!(c == U'-' || c == U'_' || is_alphanumeric(c))) {
      if (warn) QV_LOG_WARN(log_target::kMarketAdapter, "Unsupported ticker: '{}': {}", to_string(exchange), symbol);
      return false;
    }
    rest.remove_prefix(len);
  }
  return true;
}

}  // namespace qv::market::http
