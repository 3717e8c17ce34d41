// Declares the coroutine type of our asynchronous code without including
// Asio, so that interfaces can name it and stay light.
#pragma once

namespace boost::asio {
class any_io_executor;
template <typename T, typename Executor>
class awaitable;
}  // namespace boost::asio

namespace qv {
// A coroutine run on an Asio executor (co_await-able, co_spawn-able).
template <class T>
using Task = boost::asio::awaitable<T, boost::asio::any_io_executor>;
}  // namespace qv
