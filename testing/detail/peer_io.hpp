// The I/O that the HTTP and websocket peers share: the stream of a new
// connection, reading a request head and body with the peers' limits, and
// writing a scripted answer with its delays.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "testing/detail/any_stream.hpp"
#include "testing/detail/http_wire.hpp"
#include "testing/detail/loop.hpp"
#include "testing/http_message.hpp"
#include "testing/test_ca.hpp"

namespace qv::testing::detail {

inline constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
inline constexpr std::uint64_t kMessageLimit = 64 * 1024 * 1024;

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// The peers' limits: 64 KiB of head, 64 MiB of body.
void set_limits(RequestParser& parser);
// Reads a request's head, or what is left of the request, into `parser`.
asio::awaitable<error_code> read_request_header(AnyStream& stream, boost::beast::flat_buffer& buffer,
                                                RequestParser& parser);
asio::awaitable<error_code> read_request(AnyStream& stream, boost::beast::flat_buffer& buffer,
                                         RequestParser& parser);
HttpRequest to_recorded(const boost::beast::http::request<boost::beast::http::string_body>& req);

AnyStream make_stream(tcp::socket socket, const std::shared_ptr<TlsContext>& tls,
                      boost::beast::role_type role, std::string host = {});
std::shared_ptr<TlsContext> server_tls(const std::optional<IssuedCert>& cert);
std::string local_url(std::string_view scheme, std::string_view host, std::uint16_t port,
                      std::string_view path);

// Waits `delay` on `timer`; false when the wait was cancelled (the
// connection is being closed).
asio::awaitable<bool> pause(AnyStream& stream, asio::steady_timer& timer,
                            std::chrono::milliseconds delay);
asio::awaitable<bool> write_all(AnyStream& stream, const std::string& bytes);
asio::awaitable<bool> write_response(AnyStream& stream, asio::steady_timer& timer,
                                     const WireResponse& wire);

}  // namespace qv::testing::detail
