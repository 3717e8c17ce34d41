#include "app/jobs/task.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace qv::app {

void spawn_app_task(const RuntimeHandle& handle, std::string name, Task<void> job) {
  // A refused job (runtime stopping) is simply dropped: the application is
  // going away and nobody waits for it.
  (void)handle.runtime().spawn(std::move(name), std::move(job));
}

}  // namespace qv::app
