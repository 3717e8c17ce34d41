// One-shot reply channels: a requester sends a request carrying a
// OneshotSender and waits on the OneshotReceiver for the single reply.
//
//   auto [reply_tx, reply_rx] = qv::make_oneshot<Quote>();
//
// The sender can tell that the requester has gone (requester_gone()), so that
// a worker can give up on a reply nobody waits for; send() fails then. A
// sender that goes away without sending closes the reply: the receiver sees
// Closed / nullopt ("sender gone").
//
// The receiver is a channel receiver (base/channel.hpp) of capacity 1:
// try_recv() from the UI thread, recv_blocking(timeout) on plain threads,
// co_await recv() in coroutines (base/channel_async.hpp). After the reply
// it reports Closed. wait_ready(timeout) waits until the reply is in or the
// sender is gone without taking the reply, for a caller that only needs to
// know the exchange is settled.
#pragma once

#include "base/channel.hpp"

#include <expected>
#include <utility>

namespace qv {

template <class T>
using OneshotReceiver = Receiver<T>;

template <class T>
class OneshotSender {
 public:
  OneshotSender() = default;
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&&) noexcept = default;
  OneshotSender(const OneshotSender&) = delete;
  OneshotSender& operator=(const OneshotSender&) = delete;

  // False once the reply has been sent (or for a default-constructed or
  // moved-from sender).
  explicit operator bool() const noexcept { return static_cast<bool>(tx_); }

  // Whether the requester has dropped its receiver: nobody waits for the
  // reply any more.
  bool requester_gone() const {
    checked();
    return tx_.receiver_gone();
  }

  // Delivers the reply; fails, handing the value back, when the requester is
  // gone. A sender sends once.
  std::expected<void, SendError<T>> send(T value) {
    checked();
    Sender<T> tx = std::move(tx_);  // closes the reply once `tx` goes away
    auto sent = tx.try_send(std::move(value));
    if (!sent) return std::unexpected(SendError<T>{std::move(sent.error().item)});
    return {};
  }

 private:
  void checked() const {
    if (!tx_) detail::panic_used_oneshot();
  }

  template <class U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();
  explicit OneshotSender(Sender<T> tx) : tx_(std::move(tx)) {}

  Sender<T> tx_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
  auto [tx, rx] = make_channel<T>(1);
  return {OneshotSender<T>(std::move(tx)), std::move(rx)};
}

}  // namespace qv
