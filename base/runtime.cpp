#include "base/runtime.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/panic.hpp"
#include "base/thread_name.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qv {
namespace asio = boost::asio;

namespace {

constexpr std::string_view kLogTarget = log_target::kBaseRuntime;

// An io_context that can be shut down (every pending handler and coroutine
// destroyed) before it is destroyed, so that stop() ends the tasks while the
// context stays valid for the objects built on it.
class Context : public asio::io_context {
 public:
  void shut_down() { shutdown(); }
};

// Names the threads of a group: the group name itself for a single thread,
// "<base>-<i>" for several.
std::string thread_name(const std::string& base, std::size_t index, std::size_t count) {
  return count == 1 ? base : fmt::format("{}-{}", base, index);
}

bool is_abort(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const boost::system::system_error& error) {
    return error.code() == asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

// The pool for blocking work: named threads taking jobs from one queue.
class BlockingPool {
 public:
  void start(const std::string& base, std::size_t count, std::vector<std::thread::id>& ids) {
    for (std::size_t i = 0; i < count; ++i) {
      threads_.emplace_back([this, name = thread_name(base, i, count)] { run(name); });
      ids.push_back(threads_.back().get_id());
    }
  }

  bool post(std::string name, std::move_only_function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
      queue_.push_back(Job{std::move(name), std::move(job)});
    }
    ready_.notify_one();
    return true;
  }

  // Refuses new jobs and drops the queued ones (outside the lock: dropping a
  // job drops its reply sender).
  void close() {
    std::deque<Job> dropped;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      dropped.swap(queue_);
    }
    ready_.notify_all();
  }

  void join() {
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  struct Job {
    std::string name;
    std::move_only_function<void()> fn;
  };

  void run(const std::string& name) {
    set_current_thread_name(name);
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      run_guarded(job.name, [&] { job.fn(); });
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

struct TaskState {
  TaskState(asio::strand<asio::io_context::executor_type> s, std::string n)
      : strand(std::move(s)), name(std::move(n)) {}
  asio::strand<asio::io_context::executor_type> strand;
  std::string name;
  asio::cancellation_signal cancel;  // emitted on the strand only
};

}  // namespace

struct Runtime::Impl {
  explicit Impl(RuntimeOptions o) : options(std::move(o)) {}

  void start() {
    blocking.start(options.name + "-blk", options.blocking_threads, own_threads);
    for (std::size_t i = 0; i < options.worker_threads; ++i) {
      workers.emplace_back([this, name = thread_name(options.name, i, options.worker_threads)] {
        set_current_thread_name(name);
        // A handler that panics outside a task is reported; the thread
        // goes on serving. run() returns normally only after stop.
        while (!run_guarded(name, [&] { io.run(); })) {
        }
      });
      own_threads.push_back(workers.back().get_id());
    }
  }

  bool on_own_thread() const {
    return std::ranges::find(own_threads, std::this_thread::get_id()) != own_threads.end();
  }

  void task_done(std::uint64_t id, const TaskState& task, std::exception_ptr error, bool stopping) {
    // A task ended by stop()'s cancellation is no fault.
    if (error && !(stopping && is_abort(error))) {
      run_guarded(task.name, [&] { std::rethrow_exception(error); });
    }
    std::lock_guard lock(mutex);
    tasks.erase(id);
    if (tasks.empty()) tasks_done.notify_all();
  }

  const RuntimeOptions options;

  Context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};

  std::mutex mutex;  // guards the fields up to stop_mutex
  std::condition_variable tasks_done;
  // Tasks hold strands of `io`, so they go before it. The map keeps the
  // tasks that stop() ended without completion.
  std::unordered_map<std::uint64_t, std::shared_ptr<TaskState>> tasks;
  std::uint64_t next_task = 0;
  bool accepting = true;

  std::mutex stop_mutex;  // serialises stop()
  bool stopped = false;

  std::vector<std::thread> workers;
  BlockingPool blocking;
  std::vector<std::thread::id> own_threads;
};

Runtime::Runtime(RuntimeOptions options) {
  if (options.worker_threads == 0) panicf("runtime \"{}\" needs at least one worker thread", options.name);
  impl_ = std::make_unique<Impl>(std::move(options));
  impl_->start();
}

Runtime::~Runtime() { stop(); }

const std::string& Runtime::name() const noexcept { return impl_->options.name; }

asio::io_context& Runtime::io_context() noexcept { return impl_->io; }

bool Runtime::spawn(std::string name, asio::awaitable<void, asio::any_io_executor> task) {
  Impl& s = *impl_;
  auto state = std::make_shared<TaskState>(asio::make_strand(s.io), std::move(name));
  // Under the lock, so that the start is on the task's strand before any
  // cancellation a stop() posts there (co_spawn only posts to a new strand).
  std::lock_guard lock(s.mutex);
  if (!s.accepting) {
    QV_LOG_DEBUG(kLogTarget, "runtime {} is stopping: task {} refused", s.options.name, state->name);
    return false;
  }
  std::uint64_t id = s.next_task++;
  s.tasks.emplace(id, state);
  auto slot = state->cancel.slot();
  asio::co_spawn(state->strand, std::move(task),
                 asio::bind_cancellation_slot(
                     slot, [impl = &s, id, state, stop = stop_flag_](std::exception_ptr error) {
                       impl->task_done(id, *state, error, stop.is_cancelled());
                     }));
  return true;
}

bool Runtime::post_blocking(std::string name, std::move_only_function<void()> job) {
  Impl& s = *impl_;
  if (s.options.blocking_threads == 0) {
    panicf("runtime \"{}\" has no blocking pool (job {})", s.options.name, name);
  }
  if (s.blocking.post(name, std::move(job))) return true;
  QV_LOG_DEBUG(kLogTarget, "runtime {} is stopping: blocking job {} refused", s.options.name, name);
  return false;
}

void Runtime::stop() {
  Impl& s = *impl_;
  if (s.on_own_thread()) panicf("runtime \"{}\" stopped from one of its own threads", s.options.name);
  std::lock_guard stop_lock(s.stop_mutex);
  if (s.stopped) return;
  stop_flag_.cancel();

  std::vector<std::shared_ptr<TaskState>> live;
  {
    std::lock_guard lock(s.mutex);
    s.accepting = false;
    for (auto& [id, task] : s.tasks) live.push_back(task);
  }
  for (auto& task : live) {
    asio::post(task->strand, [task] { task->cancel.emit(asio::cancellation_type::terminal); });
  }
  live.clear();
  {
    std::unique_lock lock(s.mutex);
    if (!s.tasks_done.wait_for(lock, s.options.stop_grace, [&] { return s.tasks.empty(); })) {
      QV_LOG_WARN(kLogTarget, "runtime {}: {} task(s) still running after the stop grace; ending them",
                  s.options.name, s.tasks.size());
    }
  }

  s.blocking.close();
  s.work.reset();
  s.io.stop();
  for (auto& t : s.workers) t.join();
  s.workers.clear();
  // Destroys the pending handlers and coroutine frames; the channel ends
  // they held go away, which wakes blocking jobs waiting on them.
  s.io.shut_down();
  s.blocking.join();
  s.stopped = true;
}

}  // namespace qv
