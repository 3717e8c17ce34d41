// The awaiting operations of channels and one-shot replies (base/channel.hpp,
// base/oneshot.hpp): co_await rx.recv(), co_await tx.send(item), and their
// completion-token forms async_recv / async_send. Include this only in
// asynchronous code: it pulls in Asio.
//
// A waiting operation suspends its coroutine; whoever makes it ready (a
// sender, the receiver, the last sender going away) only takes it out of the
// wait list under the channel's lock and posts its completion to the
// awaiting coroutine's executor once the lock is released, so it is safe on a
// multi-threaded io_context and never resumes a coroutine inline.
//
// Cancellation (a cancellation slot, e.g. a terminal cancellation from
// Runtime::stop, or the loser of an awaitable `||`) completes a waiting
// operation with operation_aborted while it has not yet been satisfied. Note
// that `||` discards the result of the branch that lost: a receive that got
// its item in the same instant as the other branch finished loses that item.
//
// Shutting an execution context down destroys the operations still waiting
// on its executors, as Asio does for its own operations.
#pragma once

#include "base/channel.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qv::detail {

class ParkedOpService;

// An asynchronous operation parked in a channel's wait list. The parked
// operations of an execution context are listed in its ParkedOpService. What
// does not depend on the handler's type lives here and in channel.cpp, so
// that each kind of operation instantiates little.
class ParkedOp {
 public:
  // Takes the operation out of its channel's wait list; false when a waker or
  // a cancellation took it out first (it then comes to ParkedOpService::finish).
  virtual bool unpark() noexcept = 0;
  // Destroys the operation without running its handler.
  virtual void destroy() noexcept = 0;
  // Completes the operation on the handler's executor and frees it.
  virtual void run() noexcept = 0;

  // Posts run() to the handler's executor; the posted function owns the
  // operation from then on (destroying it unrun destroys the operation).
  void post_completion() noexcept;

 protected:
  // `executor` is the handler's executor: the operation keeps its context
  // busy (outstanding work) until it completes.
  ParkedOp(const boost::asio::any_io_executor& executor, boost::asio::cancellation_slot slot);
  ~ParkedOp();

  // Lists the operation with its context's service; false once the context
  // has been shut down.
  bool register_parked();
  // Connects the cancellation slot (on the handler's executor) and finishes
  // the operation aborted when it is cancelled while parked.
  void connect_cancellation();
  // For a parked operation taken out of its wait list.
  void finish() noexcept;

  boost::asio::any_io_executor work_;
  boost::asio::cancellation_slot slot_;
  ParkedOpService& service_;
  bool aborted_ = false;

 private:
  friend class ParkedOpService;
  struct CancelHandler;

  ParkedOp* svc_prev_ = nullptr;
  ParkedOp* svc_next_ = nullptr;
};

// Keeps the parked operations of one execution context, so that shutting the
// context down destroys those still parked (their handlers hold the context's
// work and the coroutine frames).
class ParkedOpService final : public boost::asio::execution_context::service {
 public:
  using key_type = ParkedOpService;
  static boost::asio::execution_context::id id;

  explicit ParkedOpService(boost::asio::execution_context& context);

  // Lists a parked operation; false once the context has been shut down.
  bool add(ParkedOp* op);
  // For a listed operation just taken out of its wait list: removes it from
  // the list and posts its completion (after shutdown: hands it to the
  // shutdown, which destroys it).
  void finish(ParkedOp* op) noexcept;

 private:
  void shutdown() override;
  void unlink(ParkedOp* op) noexcept;

  std::mutex mutex_;
  std::condition_variable changed_;
  ParkedOp* head_ = nullptr;     // parked operations
  ParkedOp* orphans_ = nullptr;  // finished during shutdown, to destroy
  std::size_t posting_ = 0;      // finish() calls posting right now
  bool shut_down_ = false;
};

// One waiting channel operation of a coroutine. `Waiter` is the channel's
// RecvWaiter or SendWaiter; the handler receives (error_code,
// waiter.take_result()).
template <class State, class Waiter, class Handler>
class AsyncChannelOp final : public Waiter, public ParkedOp {
 public:
  // Starts the operation: completes it at once when it can (through a posted
  // completion all the same), otherwise parks it until a waker or a
  // cancellation takes it out. `waiter_setup` fills the waiter (a send's item).
  template <class Setup>
  static void start(std::shared_ptr<State> state, Handler handler, Setup waiter_setup) {
    auto* op = new AsyncChannelOp(std::move(state), std::move(handler));
    waiter_setup(static_cast<Waiter&>(*op));
    {
      Wakeups wakeups;
      std::lock_guard lock(op->state_->mutex());
      if (!op->try_or_park_locked(wakeups)) {
        if (op->register_parked()) {
          op->connect_cancellation();
          return;
        }
        // The context has been shut down: nothing would run the completion.
        State::unpark_locked(*op);
        op->aborted_ = true;
      }
    }
    op->post_completion();
  }

  void complete() noexcept override { finish(); }

  bool unpark() noexcept override {
    std::lock_guard lock(state_->mutex());
    return State::unpark_locked(*this);
  }

  void destroy() noexcept override {
    slot_.clear();
    delete this;
  }

  void run() noexcept override {
    slot_.clear();
    Handler handler = std::move(handler_);
    boost::system::error_code ec;
    if (aborted_) ec = boost::asio::error::operation_aborted;
    auto result = this->take_result();
    delete this;  // release the work and the channel before the upcall
    std::move(handler)(ec, std::move(result));
  }

 private:
  AsyncChannelOp(std::shared_ptr<State> state, Handler handler)
      : ParkedOp(boost::asio::get_associated_executor(handler),
                 boost::asio::get_associated_cancellation_slot(handler)),
        state_(std::move(state)),
        handler_(std::move(handler)) {}

  bool try_or_park_locked(Wakeups& wakeups) {
    if constexpr (std::is_same_v<Waiter, typename State::RecvWaiter>) {
      return state_->recv_or_park_locked(*this, wakeups);
    } else {
      return state_->send_or_park_locked(*this, wakeups);
    }
  }

  std::shared_ptr<State> state_;
  Handler handler_;
};

template <class T>
struct RecvInitiation {
  template <class Handler>
  void operator()(Handler&& handler, std::shared_ptr<ChannelState<T>> state) const {
    using State = ChannelState<T>;
    AsyncChannelOp<State, typename State::RecvWaiter, std::decay_t<Handler>>::start(
        std::move(state), std::forward<Handler>(handler), [](auto&) {});
  }
};

template <class T>
struct SendInitiation {
  template <class Handler>
  void operator()(Handler&& handler, std::shared_ptr<ChannelState<T>> state, T item) const {
    using State = ChannelState<T>;
    AsyncChannelOp<State, typename State::SendWaiter, std::decay_t<Handler>>::start(
        std::move(state), std::forward<Handler>(handler),
        [&](typename State::SendWaiter& w) { w.item.emplace(std::move(item)); });
  }
};

}  // namespace qv::detail
namespace qv {

template <class T>
template <class Token>
auto Receiver<T>::async_recv(Token&& token) {
  return boost::asio::async_initiate<Token, void(boost::system::error_code, std::optional<T>)>(
      detail::RecvInitiation<T>{}, token, this->shared_state());
}

template <class T>
auto Receiver<T>::recv() {
  return async_recv(boost::asio::use_awaitable);
}

template <class T>
template <class Token>
auto Sender<T>::async_send(T item, Token&& token) {
  return boost::asio::async_initiate<Token,
                                     void(boost::system::error_code, std::expected<void, SendError<T>>)>(
      detail::SendInitiation<T>{}, token, this->shared_state(), std::move(item));
}

template <class T>
auto Sender<T>::send(T item) {
  return async_send(std::move(item), boost::asio::use_awaitable);
}

}  // namespace qv
