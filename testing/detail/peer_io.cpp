#include "testing/detail/peer_io.hpp"

#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

#include <fmt/format.h>

namespace qv::testing::detail {

namespace {

constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024 * 1024;

}  // namespace

void set_limits(RequestParser& parser) {
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kBodyLimit);
}

asio::awaitable<error_code> read_request_header(AnyStream& stream, boost::beast::flat_buffer& buffer,
                                                RequestParser& parser) {
  auto [ec, n] = co_await boost::beast::http::async_read_header(stream, buffer, parser, use_tuple);
  co_return ec;
}

asio::awaitable<error_code> read_request(AnyStream& stream, boost::beast::flat_buffer& buffer,
                                         RequestParser& parser) {
  auto [ec, n] = co_await boost::beast::http::async_read(stream, buffer, parser, use_tuple);
  co_return ec;
}

HttpRequest to_recorded(const boost::beast::http::request<boost::beast::http::string_body>& req) {
  HttpRequest out;
  out.method = req.method_string();
  out.target = req.target();
  for (const auto& field : req) out.headers.push_back({field.name_string(), field.value()});
  out.body = req.body();
  return out;
}

AnyStream make_stream(tcp::socket socket, const std::shared_ptr<TlsContext>& tls,
                      boost::beast::role_type role, std::string host) {
  if (!tls) return AnyStream(std::move(socket));
  return AnyStream(std::move(socket), tls, role, std::move(host));
}

std::shared_ptr<TlsContext> server_tls(const std::optional<IssuedCert>& cert) {
  return cert ? TlsContext::server(cert->cert_pem, cert->key_pem) : nullptr;
}

std::string local_url(std::string_view scheme, std::string_view host, std::uint16_t port,
                      std::string_view path) {
  return fmt::format("{}://{}:{}{}", scheme, host, port, path);
}

asio::awaitable<bool> pause(AnyStream& stream, asio::steady_timer& timer,
                            std::chrono::milliseconds delay) {
  if (!stream.socket().is_open()) co_return false;
  if (delay.count() <= 0) co_return true;
  timer.expires_after(delay);
  auto [ec] = co_await timer.async_wait(use_tuple);
  co_return !ec;
}

asio::awaitable<bool> write_all(AnyStream& stream, const std::string& bytes) {
  if (bytes.empty()) co_return true;
  auto [ec, n] = co_await asio::async_write(stream, asio::buffer(bytes), use_tuple);
  co_return !ec;
}

asio::awaitable<bool> write_response(AnyStream& stream, asio::steady_timer& timer,
                                     const WireResponse& wire) {
  bool ok = co_await pause(stream, timer, wire.delay);
  if (ok) ok = co_await write_all(stream, wire.head);
  for (const BodyPart& part : wire.body) {
    if (ok) ok = co_await pause(stream, timer, part.delay);
    if (ok) ok = co_await write_all(stream, part.data);
  }
  co_return ok;
}

}  // namespace qv::testing::detail
