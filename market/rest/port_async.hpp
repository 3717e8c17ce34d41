// The coroutine bodies of the port's templates (pulls in Asio).
#pragma once

#include "base/channel_async.hpp"
#include "market/rest/port.hpp"

#include <boost/asio/awaitable.hpp>

namespace qv::market::rest {

template <class P>
Awaitable<Result<P>> await_reply(OneshotReceiver<Result<P>> rx) {
  auto got = co_await rx.recv();
  if (!got) co_return std::unexpected(AdapterError::stream(std::string(kReplyDropped)));
  co_return std::move(*got);
}

template <class R, class... Args>
Awaitable<Result<typename R::Payload>> RequestPort::exchange(Lane lane, Args... args) const {
  auto [tx, rx] = make_oneshot<Result<typename R::Payload>>();
  R request{{std::move(tx)}, std::move(args)...};
  if (!co_await send(lane, PortRequest(std::move(request)))) {
    co_return std::unexpected(AdapterError::stream(std::string(kPortClosed)));
  }
  co_return co_await await_reply(std::move(rx));
}

}  // namespace qv::market::rest
