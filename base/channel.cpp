#include "base/channel.hpp"

#include "base/channel_async.hpp"
#include "base/panic.hpp"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>

#include <utility>

namespace qv::detail {

std::optional<std::chrono::steady_clock::time_point> deadline_after(
    std::chrono::steady_clock::duration timeout) {
  auto now = std::chrono::steady_clock::now();
  if (timeout <= std::chrono::steady_clock::duration::zero()) return now;
  if (timeout >= std::chrono::steady_clock::time_point::max() - now) return std::nullopt;
  return now + timeout;
}

void panic_empty_channel_handle(std::string_view what) {
  panicf("use of an empty channel {} (default-constructed or moved from)", what);
}

void panic_zero_channel_capacity() { panic("a channel needs a capacity of at least 1"); }

void panic_used_oneshot() { panic("use of a one-shot sender after its reply (or of an empty one)"); }

namespace asio = boost::asio;

ParkedOp::ParkedOp(const asio::any_io_executor& executor, asio::cancellation_slot slot)
    : work_(asio::prefer(executor, asio::execution::outstanding_work.tracked)),
      slot_(slot),
      service_(asio::use_service<ParkedOpService>(asio::query(executor, asio::execution::context))) {}

ParkedOp::~ParkedOp() = default;

bool ParkedOp::register_parked() { return service_.add(this); }

struct ParkedOp::CancelHandler {
  ParkedOp* op;
  void operator()(asio::cancellation_type type) {
    if (type == asio::cancellation_type::none) return;
    if (!op->unpark()) return;  // already woken: its completion is on its way
    op->aborted_ = true;
    op->finish();
  }
};

void ParkedOp::connect_cancellation() {
  if (slot_.is_connected()) slot_.emplace<CancelHandler>(CancelHandler{this});
}

void ParkedOp::finish() noexcept { service_.finish(this); }

namespace {
// The posted completion. Destroyed unrun (the context shut down), it
// destroys the operation.
class RunOp {
 public:
  explicit RunOp(ParkedOp* op) : op_(op) {}
  RunOp(RunOp&& other) noexcept : op_(std::exchange(other.op_, nullptr)) {}
  RunOp& operator=(RunOp&&) = delete;
  ~RunOp() {
    if (op_) op_->destroy();
  }
  void operator()() { std::exchange(op_, nullptr)->run(); }

 private:
  ParkedOp* op_;
};
}  // namespace

void ParkedOp::post_completion() noexcept {
  asio::any_io_executor work = work_;
  asio::post(work, RunOp(this));
}

asio::execution_context::id ParkedOpService::id;

ParkedOpService::ParkedOpService(asio::execution_context& context)
    : asio::execution_context::service(context) {}

void ParkedOpService::unlink(ParkedOp* op) noexcept {
  (op->svc_prev_ ? op->svc_prev_->svc_next_ : head_) = op->svc_next_;
  if (op->svc_next_) op->svc_next_->svc_prev_ = op->svc_prev_;
  op->svc_prev_ = op->svc_next_ = nullptr;
}

bool ParkedOpService::add(ParkedOp* op) {
  std::lock_guard lock(mutex_);
  if (shut_down_) return false;
  op->svc_prev_ = nullptr;
  op->svc_next_ = head_;
  if (head_) head_->svc_prev_ = op;
  head_ = op;
  return true;
}

void ParkedOpService::finish(ParkedOp* op) noexcept {
  {
    std::lock_guard lock(mutex_);
    unlink(op);
    if (shut_down_) {
      // The context is shutting down: the shutdown destroys it, so that no
      // completion reaches a context that is going away.
      op->svc_next_ = orphans_;
      orphans_ = op;
      changed_.notify_all();
      return;
    }
    ++posting_;
  }
  // Outside the lock: posting to a shut-down strand destroys the handler
  // at once, and destroying a coroutine frame can finish other operations.
  op->post_completion();
  std::lock_guard lock(mutex_);
  --posting_;
  changed_.notify_all();  // under the lock: the service may go away right after
}

void ParkedOpService::shutdown() {
  std::unique_lock lock(mutex_);
  shut_down_ = true;
  for (;;) {
    if (ParkedOp* op = orphans_) {
      orphans_ = op->svc_next_;
      lock.unlock();
      op->destroy();
      lock.lock();
    } else if (ParkedOp* op = head_) {
      // Listed operations stay alive while listed: after shut_down_ nothing
      // but this function frees them.
      lock.unlock();
      bool mine = op->unpark();
      lock.lock();
      if (mine) {
        unlink(op);
        lock.unlock();
        op->destroy();  // may finish other operations: they become orphans
        lock.lock();
      } else {
        // A waker or a cancellation took it out of its wait list and is on
        // its way to finish(), which makes it an orphan. Nothing is listed
        // after shut_down_, so it has left once it is no longer the head.
        changed_.wait(lock, [&] { return head_ != op; });
      }
    } else if (posting_ == 0) {
      return;
    } else {
      changed_.wait(lock);
    }
  }
}

}  // namespace qv::detail
