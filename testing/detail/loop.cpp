#include "testing/detail/loop.hpp"

#include <pthread.h>

#include <boost/asio/post.hpp>

#include <chrono>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/panic.hpp"
#include "testing/detail/support.hpp"

namespace qv::testing::detail {

Runner::Runner(std::string thread_name) : name_(std::move(thread_name)) {
  work_.emplace(io_.get_executor());
  thread_ = std::thread([this] {
    // A handler that throws ends that handler only: the loop goes on.
    while (!qv::run_guarded(name_, [this] { io_.run(); })) {
    }
    finished_.set_value();
  });
  ::pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

Runner::~Runner() { shutdown({}); }

void Runner::shutdown(std::function<void()> closer) {
  if (!thread_.joinable()) return;
  if (on_loop_thread()) qv::panic("test peer '" + name_ + "' stopped from its own loop thread");
  if (closer) asio::post(io_, std::move(closer));
  work_.reset();
  // Everything was closed, so the loop runs dry at once; a stuck handler is
  // a fault in the peer, reported instead of hanging the test run.
  if (finished_.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    QV_LOG_ERROR(log_target::kTesting, "test peer '{}' did not drain; stopping its loop", name_);
    io_.stop();
  }
  thread_.join();
}

ServerCore::ServerCore(std::string thread_name, std::function<void(tcp::socket)> on_accept)
    : runner_(std::make_shared<Runner>(std::move(thread_name))),
      acceptor_(runner_->io()),
      on_accept_(std::move(on_accept)) {
  boost::system::error_code ec;
  const tcp::endpoint where(asio::ip::address_v4::loopback(), 0);
  acceptor_.open(where.protocol(), ec);
  if (!ec) acceptor_.bind(where, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) fail("test peer: cannot listen on 127.0.0.1: " + ec.message());
  port_ = acceptor_.local_endpoint().port();
  asio::post(runner_->io(), [this] { accept_next(); });
}

ServerCore::~ServerCore() { stop(); }

void ServerCore::accept_next() {
  acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);
      on_accept_(std::move(socket));
    }
    accept_next();
  });
}

void ServerCore::track(std::weak_ptr<Closable> c) {
  std::erase_if(tracked_, [](const std::weak_ptr<Closable>& w) { return w.expired(); });
  tracked_.push_back(std::move(c));
}

void ServerCore::stop() {
  runner_->shutdown([this] {
    boost::system::error_code ec;
    acceptor_.close(ec);
    for (const std::weak_ptr<Closable>& w : tracked_)
      if (auto c = w.lock()) c->close_now();
    tracked_.clear();
  });
}

void ReportErrors::operator()(std::exception_ptr e) const {
  if (e) qv::run_guarded(context, [&] { std::rethrow_exception(e); });
}

}  // namespace qv::testing::detail
