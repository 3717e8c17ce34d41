// The only translation unit that compiles Asio's TLS templates (an expensive
// file: see qv_heavy_sources in CMakeLists.txt). Each TLS operation is
// instantiated once, for a type-erased handler.
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>

#include <array>
#include <optional>

#include "testing/detail/any_stream.hpp"
#include "testing/detail/support.hpp"

namespace qv::testing::detail {

namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

struct TlsContext::Impl {
  explicit Impl(ssl::context::method m) : ctx(m) {}
  ssl::context ctx;
};

TlsContext::~TlsContext() = default;

std::shared_ptr<TlsContext> TlsContext::server(const std::string& cert_chain_pem,
                                               const std::string& key_pem) {
  auto t = std::make_shared<TlsContext>();
  t->impl = std::make_unique<Impl>(ssl::context::tls_server);
  error_code ec;
  t->impl->ctx.use_certificate_chain(asio::buffer(cert_chain_pem), ec);
  if (!ec) t->impl->ctx.use_private_key(asio::buffer(key_pem), ssl::context::pem, ec);
  if (ec) fail("test TLS server: bad certificate or key: " + ec.message());
  return t;
}

std::shared_ptr<TlsContext> TlsContext::client(const std::filesystem::path& ca_file) {
  auto t = std::make_shared<TlsContext>();
  t->impl = std::make_unique<Impl>(ssl::context::tls_client);
  error_code ec;
  if (ca_file.empty())
    t->impl->ctx.set_default_verify_paths(ec);
  else
    t->impl->ctx.load_verify_file(ca_file.string(), ec);
  if (ec) fail("test TLS client: cannot load CA file: " + ec.message());
  t->impl->ctx.set_verify_mode(ssl::verify_peer);
  return t;
}

struct AnyStream::State {
  explicit State(tcp::socket s) : plain(std::move(s)) {}
  State(tcp::socket s, std::shared_ptr<TlsContext> ctx, boost::beast::role_type r, std::string h)
      : context(std::move(ctx)), role(r), host(std::move(h)) {
    tls.emplace(std::move(s), context->impl->ctx);
  }

  tcp::socket& lowest() { return tls ? tls->next_layer() : *plain; }

  // Completes a parked operation (as if posted) with operation_aborted.
  template <class Handler, class... Args>
  void abort(std::optional<Handler>& parked, Args... args) {
    if (!parked) return;
    auto ex = lowest().get_executor();
    asio::post(ex, [h = std::move(*parked), args...]() mutable {
      std::move(h)(asio::error::operation_aborted, args...);
    });
    parked.reset();
  }

  std::optional<tcp::socket> plain;
  std::shared_ptr<TlsContext> context;  // outlives the ssl::stream below
  std::optional<ssl::stream<tcp::socket>> tls;
  boost::beast::role_type role = boost::beast::role_type::server;
  std::string host;
  bool muted = false;
  std::optional<IoHandler> parked_read;
  std::optional<IoHandler> parked_write;
};

AnyStream::AnyStream(tcp::socket socket) : s_(std::make_unique<State>(std::move(socket))) {}

AnyStream::AnyStream(tcp::socket socket, std::shared_ptr<TlsContext> tls,
                     boost::beast::role_type role, std::string peer_host)
    : s_(std::make_unique<State>(std::move(socket), std::move(tls), role, std::move(peer_host))) {}

AnyStream::AnyStream(AnyStream&&) noexcept = default;
AnyStream& AnyStream::operator=(AnyStream&&) noexcept = default;
AnyStream::~AnyStream() = default;

AnyStream::executor_type AnyStream::get_executor() noexcept { return s_->lowest().get_executor(); }
tcp::socket& AnyStream::socket() noexcept { return s_->lowest(); }
bool AnyStream::is_tls() const noexcept { return s_->tls.has_value(); }

void AnyStream::mute() { s_->muted = true; }

void AnyStream::close(bool reset) {
  error_code ec;
  tcp::socket& sock = s_->lowest();
  if (reset && sock.is_open()) sock.set_option(asio::socket_base::linger(true, 0), ec);
  sock.close(ec);
  s_->abort(s_->parked_read, std::size_t{0});
  s_->abort(s_->parked_write, std::size_t{0});
}

void AnyStream::handshake_impl(DoneHandler handler) {
  if (!s_->tls) {
    asio::post(get_executor(), [h = std::move(handler)]() mutable { std::move(h)(error_code{}); });
    return;
  }
  auto& stream = *s_->tls;
  if (s_->role == boost::beast::role_type::client) {
    error_code ec;
    asio::ip::make_address(s_->host, ec);
    // SNI carries names only, never an address literal.
    if (ec && !SSL_set_tlsext_host_name(stream.native_handle(), s_->host.c_str()))
      fail("test TLS client: cannot set SNI");
    stream.set_verify_callback(ssl::host_name_verification(s_->host));
  }
  stream.async_handshake(s_->role == boost::beast::role_type::client ? ssl::stream_base::client
                                                                      : ssl::stream_base::server,
                         std::move(handler));
}

void AnyStream::read_impl(asio::mutable_buffer buffer, IoHandler handler) {
  if (s_->muted) {
    s_->parked_read.emplace(std::move(handler));
    return;
  }
  if (s_->tls)
    s_->tls->async_read_some(buffer, std::move(handler));
  else
    s_->plain->async_read_some(buffer, std::move(handler));
}

void AnyStream::write_impl(std::vector<asio::const_buffer> buffers, IoHandler handler) {
  if (s_->muted) {
    s_->parked_write.emplace(std::move(handler));
    return;
  }
  if (buffers.empty()) {
    asio::post(get_executor(), [h = std::move(handler)]() mutable { std::move(h)(error_code{}, 0); });
    return;
  }
  if (s_->tls)
    s_->tls->async_write_some(buffers, std::move(handler));
  else
    s_->plain->async_write_some(buffers, std::move(handler));
}

namespace {

// The TCP part of a websocket teardown: the side that closes sends FIN and
// then waits for the other side's FIN before closing the socket.
struct TcpTeardown {
  tcp::socket& socket;
  DoneHandler handler;
  std::shared_ptr<std::array<char, 2048>> sink = std::make_shared<std::array<char, 2048>>();

  void start() {
    error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    if (ec == asio::error::not_connected) ec = {};
    if (ec) return finish(ec);
    drain();
  }
  void drain() {
    tcp::socket& s = socket;
    const auto buffer = asio::buffer(*sink);
    s.async_read_some(buffer, [self = std::move(*this)](error_code ec, std::size_t) mutable {
      if (!ec) return self.drain();
      self.finish(ec == asio::error::eof ? error_code{} : ec);
    });
  }
  void finish(error_code ec) {
    error_code ignored;
    socket.close(ignored);
    asio::post(socket.get_executor(), [h = std::move(handler), ec]() mutable { std::move(h)(ec); });
  }
};

}  // namespace

void AnyStream::teardown_impl(boost::beast::role_type, DoneHandler handler) {
  tcp::socket& sock = s_->lowest();
  if (!s_->tls || s_->muted) return TcpTeardown{sock, std::move(handler)}.start();
  s_->tls->async_shutdown([&sock, h = std::move(handler)](error_code) mutable {
    // The peer may close the TCP connection without its own close_notify.
    TcpTeardown{sock, std::move(h)}.start();
  });
}

void teardown(boost::beast::role_type, AnyStream& stream, error_code& ec) {
  stream.close();
  ec = {};
}

}  // namespace qv::testing::detail
