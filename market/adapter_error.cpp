#include "market/adapter_error.hpp"

#include "net/url.hpp"

namespace qv::market {
namespace {

constexpr std::string_view kTimedOut = "Request timed out. Check logs for details.";
constexpr std::string_view kConnectFailed = "Connection failed. Check logs for details.";
constexpr std::string_view kInvalidResponse = "Invalid server response. Check logs for details.";
constexpr std::string_view kRequestFailed = "Request failed. Check logs for details.";
constexpr std::string_view kRateLimited = "Rate limited. Check logs for details.";
constexpr std::string_view kServerError = "Server error. Check logs for details.";
constexpr std::string_view kRejected = "Request was rejected. Check logs for details.";

constexpr std::size_t kMaxElementBytes = 180;
constexpr std::size_t kMaxCauses = 8;

std::string_view reason_phrase(std::uint16_t code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return {};
  }
}

// Line feeds written as "\n", the client's own " for url (" suffix cut off,
// then at most 180 bytes (177 and "...", cut on a character boundary).
std::string one_line(std::string_view text, bool cut_url_suffix) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  if (cut_url_suffix) {
    if (auto at = out.find(" for url ("); at != std::string::npos) out.resize(at);
  }
  if (out.size() > kMaxElementBytes) {
    std::size_t cut = kMaxElementBytes - 3;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "...";
  }
  return out;
}

struct Classified {
  net::RequestFailureKind kind;
  std::string_view user_message;
  std::uint16_t status;
};

Classified classify(const net::ClientError& e) {
  std::uint16_t status = e.category == net::ClientErrorCategory::Status ? e.status : 0;
  switch (auto kind = net::failure_kind(e)) {
    case net::RequestFailureKind::Timeout: return {kind, kTimedOut, status};
    case net::RequestFailureKind::Connect: return {kind, kConnectFailed, status};
    case net::RequestFailureKind::Body:
    case net::RequestFailureKind::Decode: return {kind, kInvalidResponse, status};
    default: return {kind, kRequestFailed, status};
  }
}

}  // namespace

std::string status_text(std::uint16_t status) {
  std::string_view phrase = reason_phrase(status);
  return fmt::format("{} {}", status, phrase.empty() ? std::string_view("<unknown status code>") : phrase);
}

std::string_view user_message_for_status(std::uint16_t status) {
  if (status == 429) return kRateLimited;
  if (status >= 500 && status <= 599) return kServerError;
  if (status >= 400 && status <= 499) return kRejected;
  return kRequestFailed;
}

RequestErrorDetail request_error_detail(const net::ClientError& error, std::optional<std::string_view> url) {
  RequestErrorDetail d;
  if (error.url) {
    d.url = net::redact_url_text(*error.url);
  } else if (url) {
    if (auto parsed = net::parse_url(*url)) d.url = parsed->redacted();
  }
  d.message = one_line(error.text, true);
  auto c = classify(error);
  d.kind = c.kind;
  d.status = c.status;
  for (const auto& cause : error.causes) {
    if (!cause.io) continue;
    d.io = fmt::format("io_kind={}", cause.io->kind);
    if (cause.io->os_error) *d.io += fmt::format(" | os_error={}", *cause.io->os_error);
    break;
  }
  if (!error.causes.empty()) {
    std::string chain;
    for (std::size_t i = 0; i < error.causes.size(); ++i) {
      if (i > 0) chain += " <- ";
      if (i == kMaxCauses) {
        chain += "...";
        break;
      }
      chain += one_line(error.causes[i].text, false);
    }
    d.source_chain = std::move(chain);
  }
  return d;
}

std::string request_error_detail_line(const RequestErrorDetail& d) {
  std::string line = fmt::format("error={} | kind={}", d.message, to_string(d.kind));
  if (d.status != 0) line += fmt::format(" | status={}", status_text(d.status));
  if (d.url) line += fmt::format(" | url={}", *d.url);
  if (d.io) line += fmt::format(" | {}", *d.io);
  if (d.source_chain) line += fmt::format(" | source_chain={}", *d.source_chain);
  return line;
}

RequestFailure RequestFailure::from_request_error(std::string_view method, std::optional<std::string_view> url,
                                                  const net::ClientError& error) {
  auto c = classify(error);
  return {fmt::format("{}: request failed | {}", method, request_error_detail_line(request_error_detail(error, url))),
          c.user_message, c.status, c.kind};
}

RequestFailure RequestFailure::from_body_error(std::string_view method, std::optional<std::string_view> url,
                                               std::uint16_t status, std::string_view content_type,
                                               const net::ClientError& error) {
  auto c = classify(error);
  return {fmt::format("{}: failed reading response body | status={} | content-type={} | {}", method,
                      status_text(status), content_type, request_error_detail_line(request_error_detail(error, url))),
          c.user_message, c.status, c.kind};
}

RequestFailure RequestFailure::from_client_error(const net::ClientError& error, std::optional<std::string_view> url) {
  auto c = classify(error);
  return {request_error_detail_line(request_error_detail(error, url)), c.user_message, c.status, c.kind};
}

RequestFailure RequestFailure::from_status(std::uint16_t status, std::string message) {
  return {std::move(message), user_message_for_status(status), status, net::RequestFailureKind::HttpStatus};
}

AdapterError AdapterError::http(RequestFailure failure) {
  AdapterError e(Kind::Http, failure.message);
  e.failure_ = std::move(failure);
  return e;
}
AdapterError AdapterError::parsing(std::string text) { return net::NetError::parsing(std::move(text)); }
AdapterError AdapterError::stream(std::string text) { return net::NetError::stream(std::move(text)); }
AdapterError AdapterError::invalid_request(std::string text) { return net::NetError::invalid_request(std::move(text)); }
AdapterError::AdapterError(net::NetError error) : kind_(Kind::Stream), text_(error.text()) {
  switch (error.kind()) {
    case net::NetError::Kind::Parsing: kind_ = Kind::Parsing; break;
    case net::NetError::Kind::Stream: kind_ = Kind::Stream; break;
    case net::NetError::Kind::InvalidRequest: kind_ = Kind::InvalidRequest; break;
  }
}
AdapterError AdapterError::adapter_unavailable(Venue venue, std::string text) {
  AdapterError e(Kind::AdapterUnavailable, std::move(text));
  e.venue_ = venue;
  return e;
}

std::string to_string(const AdapterError& e) {
  switch (e.kind()) {
    case AdapterError::Kind::Http: return e.text();
    case AdapterError::Kind::Parsing: return net::to_string(net::NetError::parsing(e.text()));
    case AdapterError::Kind::Stream: return net::to_string(net::NetError::stream(e.text()));
    case AdapterError::Kind::InvalidRequest: return net::to_string(net::NetError::invalid_request(e.text()));
    case AdapterError::Kind::AdapterUnavailable:
      return fmt::format("Adapter unavailable for {}: {}", display_name(e.venue()), e.text());
  }
  return e.text();
}

}  // namespace qv::market
