#include "testing/http_message.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>

#include "testing/detail/http_wire.hpp"
#include "testing/detail/support.hpp"

namespace qv::testing {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

bool has_header(const Headers& headers, std::string_view name) {
  return find_header(headers, name).has_value();
}

}  // namespace

std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
  for (const Header& h : headers)
    if (iequals(h.name, name)) return h.value;
  return std::nullopt;
}

std::string HttpRequest::path() const { return target.substr(0, target.find('?')); }

HttpResponse HttpResponse::text(int status, std::string body, std::string content_type) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.headers.push_back({"Content-Type", std::move(content_type)});
  return r;
}

HttpResponse HttpResponse::json(int status, std::string body) {
  return text(status, std::move(body), "application/json");
}

HttpResponse HttpResponse::html(int status, std::string body) {
  return text(status, std::move(body), "text/html; charset=utf-8");
}

HttpResponse HttpResponse::redirect(int status, std::string location) {
  HttpResponse r;
  r.status = status;
  r.headers.push_back({"Location", std::move(location)});
  return r;
}

HttpResponse HttpResponse::disconnect() {
  HttpResponse r;
  r.no_answer = true;
  return r;
}

HttpResponse& HttpResponse::with_header(std::string name, std::string value) & {
  headers.push_back({std::move(name), std::move(value)});
  return *this;
}

HttpResponse&& HttpResponse::with_header(std::string name, std::string value) && {
  headers.push_back({std::move(name), std::move(value)});
  return std::move(*this);
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 418: return "I'm a teapot";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Unknown";
  }
}

std::string gzip_compress(std::string_view data) {
  z_stream zs{};
  // 15 window bits + 16: a gzip header and trailer instead of zlib's.
  if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    detail::fail("gzip: deflateInit2 failed");
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) detail::fail("gzip: deflate did not finish");
  return out;
}

namespace detail {

WireResponse to_wire(const HttpResponse& r, std::string_view method, bool keep_alive) {
  WireResponse wire;
  wire.delay = r.delay;

  // Body bytes with their delays, before any framing.
  std::vector<BodyPart> pieces = r.parts;
  if (pieces.empty()) pieces.push_back({std::chrono::milliseconds(0), r.body});
  std::size_t length = 0;
  if (r.gzip) {
    std::string joined;
    for (const BodyPart& p : pieces) joined += p.data;
    const std::string packed = gzip_compress(joined);
    const std::size_t n = pieces.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t begin = packed.size() * i / n;
      const std::size_t end = packed.size() * (i + 1) / n;
      pieces[i].data = packed.substr(begin, end - begin);
    }
  }
  for (const BodyPart& p : pieces) length += p.data.size();

  const bool no_body_status = (r.status >= 100 && r.status < 200) || r.status == 204 ||
                              r.status == 304;
  const bool head_request = method == "HEAD";
  const bool framed_by_user =
      has_header(r.headers, "Content-Length") || has_header(r.headers, "Transfer-Encoding");

  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", r.status,
                                 r.reason.empty() ? reason_phrase(r.status) : r.reason);
  for (const Header& h : r.headers) head += fmt::format("{}: {}\r\n", h.name, h.value);
  if (r.gzip && !has_header(r.headers, "Content-Encoding")) head += "Content-Encoding: gzip\r\n";
  if (!no_body_status && !framed_by_user) {
    if (r.content_length)
      head += fmt::format("Content-Length: {}\r\n", *r.content_length);
    else if (r.chunked)
      head += "Transfer-Encoding: chunked\r\n";
    else
      head += fmt::format("Content-Length: {}\r\n", length);
  }
  wire.close_after = r.close || !keep_alive || r.content_length.has_value();
  if (wire.close_after && !has_header(r.headers, "Connection")) head += "Connection: close\r\n";
  head += "\r\n";
  wire.head = std::move(head);

  if (no_body_status || head_request) return wire;
  const bool chunked = r.chunked && !r.content_length && !framed_by_user;
  for (BodyPart& p : pieces) {
    // An empty chunk would end the body early: it stays a pure delay.
    if (chunked && !p.data.empty()) p.data = fmt::format("{:x}\r\n{}\r\n", p.data.size(), p.data);
  }
  if (chunked) pieces.back().data += "0\r\n\r\n";
  wire.body = std::move(pieces);
  return wire;
}

}  // namespace detail
}  // namespace qv::testing
