// TLS client streams: the one place that uses Asio's TLS (slow to compile:
// keep it the only one). The trusted roots are the system's store (see
// net/tls/trust_store.hpp), the built-in ones where there is none.
#include <memory>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "net/tls/trust_store.hpp"
#include "net/ws/byte_stream.hpp"
#include "net/ws/ws_connection.hpp"

namespace qv::net {

namespace ssl = boost::asio::ssl;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// The process's one TLS client configuration.
struct TlsConfig {
  std::mutex mutex;
  std::unique_ptr<ssl::context> context;
};

TlsConfig& tls_config_slot() {
  static TlsConfig config;
  return config;
}

void add_pem_roots(ssl::context& ctx, std::string_view pem) {
  X509_STORE* store = SSL_CTX_get_cert_store(ctx.native_handle());
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);
    X509_free(cert);
  }
  ERR_clear_error();
  BIO_free(bio);
}

ssl::context& shared_tls_client_config() {
  auto& slot = tls_config_slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.context) {
    slot.context = std::make_unique<ssl::context>(ssl::context::tls_client);
    slot.context->set_verify_mode(ssl::verify_peer);
    auto system = system_trust_paths();
    if (!system || SSL_CTX_load_verify_locations(slot.context->native_handle(),
                                                 system->file.empty() ? nullptr : system->file.c_str(),
                                                 system->dir.empty() ? nullptr : system->dir.c_str()) != 1) {
      ERR_clear_error();
      add_pem_roots(*slot.context, built_in_root_certificates());
    }
  }
  return *slot.context;
}

class TlsStream final : public ByteStream {
 public:
  TlsStream(AnyStream next, ssl::context& ctx) : stream_(std::move(next), ctx) {}
  ssl::stream<AnyStream>& get() { return stream_; }
  asio::any_io_executor executor() override { return stream_.get_executor(); }
  void async_read_some(asio::mutable_buffer buffer, Handler handler) override {
    stream_.async_read_some(buffer, std::move(handler));
  }
  void async_write_some(asio::const_buffer buffer, Handler handler) override {
    stream_.async_write_some(buffer, std::move(handler));
  }
  void close() override { stream_.next_layer().close(); }

 private:
  ssl::stream<AnyStream> stream_;
};

}  // namespace

void add_trusted_root_for_tests(std::string_view pem) { add_pem_roots(shared_tls_client_config(), pem); }

asio::awaitable<IoResult<AnyStream>> tls_handshake(AnyStream stream, std::string server_name) {
  auto tls = std::make_unique<TlsStream>(std::move(stream), shared_tls_client_config());
  auto& s = tls->get();
  ErrorCode ec;
  auto ip = asio::ip::make_address(server_name, ec);
  if (ec) {
    // SNI carries names only.
    if (!SSL_set_tlsext_host_name(s.native_handle(), server_name.c_str())) {
      co_return std::unexpected(std::string("invalid dnsname"));
    }
  }
  (void)ip;
  s.set_verify_callback(ssl::host_name_verification(server_name));
  auto [hec] = co_await s.async_handshake(ssl::stream_base::client, kNoThrow);
  if (hec) {
    tls->close();
    co_return std::unexpected(hec.message());
  }
  co_return AnyStream(std::move(tls));
}

}  // namespace qv::net
