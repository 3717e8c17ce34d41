// The asynchronous runtime: one Asio io_context run by named worker threads,
// plus a pool of named threads for blocking work.
//
//   qv::Runtime rt({.name = "market", .worker_threads = 2, .blocking_threads = 2});
//   rt.spawn("depth-stream", stream_depth(rt.io_context(), std::move(tx)));
//   auto reply = rt.spawn_blocking("load-archive", [path] { return load(path); });
//
// Every spawned task and every job runs under the panic guard: a panic (or an
// escaping exception) ends only that task or job and is reported once
// through the panic hook with its name as context; the runtime keeps going.
//
// stop() (also run by the destructor) is a clean stop: new tasks and jobs
// are refused, the stop flag is cancelled, every task gets a terminal
// cancellation and up to `stop_grace` to finish, then the io_context stops,
// its threads are joined and whatever is still pending is destroyed (the
// coroutine frames with it); queued jobs that have not started are dropped
// and the running ones are waited for. Blocking jobs should watch
// stop_flag(); they must hand results back through channels or one-shots
// (which are safe while the runtime stops), not by posting to io_context().
//
// This header stays light: Asio types are only declared here. Code that
// spawns coroutines includes Asio itself (base/channel_async.hpp for channel
// operations).
#pragma once

#include "base/async_fwd.hpp"
#include "base/cancel.hpp"
#include "base/oneshot.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace qv {

struct RuntimeOptions {
  // Thread names: a single worker is named `name` itself, several are
  // "<name>-0", "<name>-1", ...; blocking threads are "<name>-blk" or
  // "<name>-blk-0", ... (the OS keeps 15 bytes: see base/thread_name.hpp).
  std::string name;
  std::size_t worker_threads = 1;    // at least 1
  std::size_t blocking_threads = 1;  // 0: no blocking pool
  // How long stop() lets cancelled tasks finish before it ends the rest.
  std::chrono::milliseconds stop_grace{1000};
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const std::string& name() const noexcept;

  // Runs the coroutine on the io_context, in a strand of its own, under the
  // panic guard with `name` as context. False (and the coroutine never runs)
  // once the runtime is stopping. Thread-safe.
  bool spawn(std::string name, Task<void> task);

  // Runs fn() on the blocking pool under the panic guard and hands its result
  // back through the returned one-shot receiver (std::monostate for a void
  // function). The receiver sees Closed when fn panicked or the job was
  // refused or dropped by stop(). Panics when the runtime has no blocking
  // pool. Thread-safe.
  template <class F>
  auto spawn_blocking(std::string name, F fn);

  // See the top of this file. Idempotent; must not be called from one of
  // the runtime's own threads.
  void stop();

  bool is_stopping() const noexcept { return stop_flag_.is_cancelled(); }
  // Cancelled when stop() begins.
  CancelFlag stop_flag() const noexcept { return stop_flag_; }

  // For networking code: sockets, timers and strands live on this context.
  boost::asio::io_context& io_context() noexcept;

 private:
  struct Impl;

  // Queues a job for the blocking pool; false (the job is destroyed) once
  // the pool has stopped.
  bool post_blocking(std::string name, std::move_only_function<void()> job);

  CancelFlag stop_flag_;
  std::unique_ptr<Impl> impl_;
};

template <class F>
auto Runtime::spawn_blocking(std::string name, F fn) {
  using R = std::invoke_result_t<F&>;
  using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
  auto [reply_tx, reply_rx] = make_oneshot<Value>();
  post_blocking(std::move(name), [fn = std::move(fn), tx = std::move(reply_tx)]() mutable {
    // A requester that went away does not want the result: ignore the failure.
    if constexpr (std::is_void_v<R>) {
      fn();
      (void)tx.send(std::monostate{});
    } else {
      (void)tx.send(fn());
    }
  });
  return std::move(reply_rx);
}

}  // namespace qv
