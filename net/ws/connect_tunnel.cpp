#include "net/ws/connect_tunnel.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "net/proxy.hpp"

namespace qv::net {

SecretString build_connect_request(std::string_view host, std::uint16_t port,
                                   const std::optional<SecretString>& authorization) {
  std::string authority = connect_authority(host, port);
  std::string request =
      fmt::format("CONNECT {} HTTP/1.1\r\nHost: {}\r\nProxy-Connection: keep-alive\r\n", authority, authority);
  if (authorization) {
    request += "Proxy-Authorization: ";
    request += authorization->expose();
    request += "\r\n";
  }
  request += "\r\n";
  return SecretString(std::move(request));
}

ConnectResponseReader::Progress ConnectResponseReader::feed(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.find("\r\n\r\n") != std::string::npos) return Progress::Complete;
  if (buffer_.size() > kMaxHead) return Progress::TooLarge;
  return Progress::NeedMore;
}

namespace {

// Invalid sequences become U+FFFD, one per byte that starts no sequence.
std::u32string decode_replacing(std::string_view s) {
  std::u32string out;
  while (!s.empty()) {
    if (auto c = decode_utf8(s)) {
      out += c->code_point;
      s.remove_prefix(c->length);
    } else {
      out += U'\uFFFD';
      s.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace

std::string connect_status_line(std::string_view head) {
  if (head.empty()) return "<no status line>";
  std::string_view line = head.substr(0, head.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string out;
  for (char32_t c : decode_replacing(line)) append_utf8(out, c);
  return out;
}

std::optional<std::uint16_t> connect_status_code(std::string_view line) {
  // The second word, words separated by Unicode white space.
  std::u32string text = decode_replacing(line);
  std::size_t i = 0;
  auto skip_space = [&] {
    while (i < text.size() && is_white_space(text[i])) ++i;
  };
  auto skip_word = [&] {
    while (i < text.size() && !is_white_space(text[i])) ++i;
  };
  skip_space();
  skip_word();
  skip_space();
  std::size_t start = i;
  skip_word();
  std::u32string_view word(text.data() + start, i - start);
  if (word.starts_with(U'+')) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char32_t c : word) {
    if (c < U'0' || c > U'9') return std::nullopt;
    value = value * 10 + (c - U'0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::expected<void, std::string> ConnectResponseReader::result() const {
  std::string line = connect_status_line(buffer_);
  auto code = connect_status_code(line);
  if (!code) return std::unexpected(fmt::format("Proxy CONNECT failed: {}", line));
  if (*code == 200) return {};
  if (*code == 407) return std::unexpected(fmt::format("Proxy CONNECT failed: {} (proxy auth required)", line));
  return std::unexpected(fmt::format("Proxy CONNECT failed: {} (status={})", line, *code));
}

}  // namespace qv::net
