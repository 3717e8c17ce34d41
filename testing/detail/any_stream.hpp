// One stream type for plain TCP and TLS connections, so that the Beast code
// of the test peers is compiled once for both. Every operation is forwarded
// through a type-erased completion handler to one non-template function in
// tls_stream.cpp (the only file that compiles Asio's TLS templates).
//
// A stream can be muted: from then on every read and write is parked and
// never completes, while the TCP connection stays open (a silent peer).
// close() completes parked operations with operation_aborted.
#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/role.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qv::testing::detail {

namespace asio = boost::asio;
using error_code = boost::system::error_code;
using IoHandler = asio::any_completion_handler<void(error_code, std::size_t)>;
using DoneHandler = asio::any_completion_handler<void(error_code)>;

// An OpenSSL context for one side: a server identity, or a client that
// trusts a CA file (empty: the system's store) and checks host names.
class TlsContext {
 public:
  static std::shared_ptr<TlsContext> server(const std::string& cert_chain_pem,
                                            const std::string& key_pem);
  static std::shared_ptr<TlsContext> client(const std::filesystem::path& ca_file);
  ~TlsContext();

  struct Impl;
  std::unique_ptr<Impl> impl;
};

class AnyStream {
 public:
  using executor_type = asio::any_io_executor;

  explicit AnyStream(asio::ip::tcp::socket socket);
  // A TLS stream; `peer_host` (client side) is sent as SNI and checked
  // against the server's certificate.
  AnyStream(asio::ip::tcp::socket socket, std::shared_ptr<TlsContext> tls,
            boost::beast::role_type role, std::string peer_host = {});
  AnyStream(AnyStream&&) noexcept;
  AnyStream& operator=(AnyStream&&) noexcept;
  ~AnyStream();

  executor_type get_executor() noexcept;
  asio::ip::tcp::socket& socket() noexcept;
  bool is_tls() const noexcept;

  void mute();
  // Closes the TCP connection; `reset` sends RST instead of FIN.
  void close(bool reset = false);

  // The TLS handshake (completes at once for plain TCP).
  template <class Token>
  auto async_handshake(Token&& token) {
    return asio::async_initiate<Token, void(error_code)>(
        [this](auto handler) { handshake_impl(DoneHandler(std::move(handler))); }, token);
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    asio::mutable_buffer first;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers);
         ++it) {
      if (asio::mutable_buffer(*it).size() > 0) {
        first = *it;
        break;
      }
    }
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, asio::mutable_buffer b) { read_impl(b, IoHandler(std::move(handler))); },
        token, first);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    std::vector<asio::const_buffer> list;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers);
         ++it) {
      if (asio::const_buffer(*it).size() > 0) list.emplace_back(*it);
    }
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, std::vector<asio::const_buffer> b) {
          write_impl(std::move(b), IoHandler(std::move(handler)));
        },
        token, std::move(list));
  }

  // Websocket teardown: TLS close_notify where TLS is used, then the TCP
  // shutdown as the role requires.
  void teardown_impl(boost::beast::role_type role, DoneHandler handler);

 private:
  void handshake_impl(DoneHandler handler);
  void read_impl(asio::mutable_buffer buffer, IoHandler handler);
  void write_impl(std::vector<asio::const_buffer> buffers, IoHandler handler);

  struct State;
  std::unique_ptr<State> s_;
};

// Found by Beast's websocket stream through argument-dependent lookup.
inline void beast_close_socket(AnyStream& stream) { stream.close(); }
void teardown(boost::beast::role_type role, AnyStream& stream, error_code& ec);

template <class Handler>
void async_teardown(boost::beast::role_type role, AnyStream& stream, Handler&& handler) {
  stream.teardown_impl(role, DoneHandler(std::forward<Handler>(handler)));
}

}  // namespace qv::testing::detail
