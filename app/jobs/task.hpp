// Handing background work to the application's runtime, and the counters
// that tell a job's result from a superseded one's.
//
// Every job is detached: the helpers drop the job's handle at once and the
// application never joins or aborts it. A job sees only what it was given (a
// copy of its request, a RuntimeHandle, a CancelFlag, its id or generation)
// and reports through a channel or result slot of its own; it stops early
// when it finds its CancelFlag set.
#pragma once

#include "base/async_fwd.hpp"
#include "base/runtime.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace qv::app {

// A cloneable reference to the application's runtime. The application owns
// the runtime and stops it (waiting for running jobs) before it goes away, so
// a job may keep its handle for as long as it runs.
class RuntimeHandle {
 public:
  explicit RuntimeHandle(Runtime& runtime) noexcept : runtime_(&runtime) {}
  Runtime& runtime() const noexcept { return *runtime_; }
  friend bool operator==(const RuntimeHandle&, const RuntimeHandle&) = default;

 private:
  Runtime* runtime_;
};

// Starts an asynchronous job on the runtime, detached. A runtime that is
// stopping refuses it (the coroutine never runs).
void spawn_app_task(const RuntimeHandle& handle, std::string name, Task<void> job);

// Runs a blocking closure on the runtime's blocking pool, detached. Jobs that
// read or write the local store go this way.
template <class F>
void spawn_app_blocking(const RuntimeHandle& handle, std::string name, F job) {
  // Dropping the reply receiver detaches the job; its return value, if any,
  // is discarded.
  (void)handle.runtime().spawn_blocking(std::move(name), std::move(job));
}

// The next job id of a per-registry counter: ids skip 0, so after the largest
// value comes 1.
inline std::uint64_t next_job_id(std::uint64_t& counter) noexcept {
  counter = counter == std::numeric_limits<std::uint64_t>::max() ? 1 : counter + 1;
  return counter;
}

// The next generation of a per-registry counter: it saturates at the largest
// value.
inline std::uint64_t next_generation(std::uint64_t& counter) noexcept {
  if (counter != std::numeric_limits<std::uint64_t>::max()) ++counter;
  return counter;
}

}  // namespace qv::app
