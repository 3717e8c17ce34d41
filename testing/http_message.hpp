// HTTP/1.1 messages as the test peers record and script them.
//
// A scripted response can be slow (a delay before the status line, body parts
// with delays between them), chunked, gzip-compressed, framed wrongly on
// purpose (a declared Content-Length that differs from the body) or no
// answer at all (the connection is closed after the request was read).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::testing {

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

// The value of the first header named `name` (ASCII case-insensitive).
std::optional<std::string> find_header(const Headers& headers, std::string_view name);

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: "/api/v3/klines?symbol=BTCUSDT"
  Headers headers;     // in the order and spelling received
  std::string body;

  // The target without its query.
  std::string path() const;
  std::optional<std::string> header(std::string_view name) const {
    return find_header(headers, name);
  }
};

struct BodyPart {
  std::chrono::milliseconds delay{0};  // waited before this part is sent
  std::string data;
};

struct HttpResponse {
  int status = 200;
  std::string reason;  // empty: the usual phrase for `status`
  Headers headers;
  std::string body;
  // When not empty the body is sent as these parts (and `body` is ignored);
  // with `chunked` each part is one chunk.
  std::vector<BodyPart> parts;
  std::chrono::milliseconds delay{0};  // waited before the status line
  bool chunked = false;                // Transfer-Encoding: chunked
  bool gzip = false;  // body compressed, Content-Encoding: gzip; parts then cut the compressed bytes
  bool close = false;      // Connection: close, and the connection is closed after the body
  bool no_answer = false;  // after `delay`, close the connection without a byte of answer
  // Declared instead of the real length; the connection is closed after the
  // body so that a client sees a truncated (or overlong) message.
  std::optional<std::size_t> content_length;

  static HttpResponse text(int status, std::string body,
                           std::string content_type = "text/plain; charset=utf-8");
  static HttpResponse json(int status, std::string body);
  static HttpResponse html(int status, std::string body);
  static HttpResponse redirect(int status, std::string location);
  static HttpResponse disconnect();  // no_answer

  HttpResponse& with_header(std::string name, std::string value) &;
  HttpResponse&& with_header(std::string name, std::string value) &&;
};

// "OK", "Too Many Requests", ...; "Unknown" for codes without a phrase.
std::string_view reason_phrase(int status);

// The gzip (RFC 1952) form of `data`.
std::string gzip_compress(std::string_view data);

}  // namespace qv::testing
