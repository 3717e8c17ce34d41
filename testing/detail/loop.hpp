// The event loop and listening socket that every test peer owns: an
// io_context run by one named thread, a TCP acceptor on 127.0.0.1 port 0, and
// the live connections to close when the peer stops.
//
// Shutdown closes every connection and the acceptor on the loop thread and
// then lets the loop run out of work, so that no handler (and nothing it
// holds) is left behind in the io_context.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::testing::detail {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// An io_context with one thread, started at construction.
class Runner {
 public:
  explicit Runner(std::string thread_name);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  bool on_loop_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Runs `closer` on the loop thread, lets the loop run out of work and joins
  // it. Idempotent; must not be called from the loop thread.
  void shutdown(std::function<void()> closer);

 private:
  std::string name_;
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::promise<void> finished_;
  std::thread thread_;
};

// Something the owner closes when it stops (a connection, a tunnel).
class Closable {
 public:
  virtual ~Closable() = default;
  // Called on the loop thread: closes sockets and cancels timers so that
  // every pending operation completes.
  virtual void close_now() = 0;
};

// A Runner with a listening socket on 127.0.0.1:0 and the connections it
// accepted.
class ServerCore {
 public:
  ServerCore(std::string thread_name, std::function<void(tcp::socket)> on_accept);
  ~ServerCore();  // stop()

  std::uint16_t port() const { return port_; }
  const std::shared_ptr<Runner>& runner() const { return runner_; }
  asio::any_io_executor executor() { return runner_->executor(); }

  // Loop thread only: closes `c` when the server stops.
  void track(std::weak_ptr<Closable> c);
  // Closes the acceptor and every tracked connection, then joins the loop.
  void stop();

 private:
  void accept_next();

  std::shared_ptr<Runner> runner_;
  tcp::acceptor acceptor_;
  std::function<void(tcp::socket)> on_accept_;
  std::vector<std::weak_ptr<Closable>> tracked_;
  std::uint16_t port_ = 0;
};

// A completion handler for co_spawn that reports an escaping exception or
// panic (instead of losing it as asio::detached does).
struct ReportErrors {
  std::string_view context;
  void operator()(std::exception_ptr e) const;
};

}  // namespace qv::testing::detail
