#include "app/shell/symbol_icons.hpp"

#include <pthread.h>

#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/offline.hpp"
#include "base/panic.hpp"
#include "base/thread_name.hpp"

namespace qv::app {
namespace {

class IdleJobHandler final : public SymbolIconJobHandler {
 public:
  std::optional<IconPayload> run(const protocol::AssetIconManifest&, const std::string&) override {
    return std::nullopt;
  }
};

}  // namespace

struct SymbolIconLoader::Shared {
  Shared(Receiver<std::string> receiver, protocol::AssetIconManifest m, Clock& c)
      : jobs(std::move(receiver)), manifest(std::move(m)), clock(c) {}

  // The workers share the receiving end; the one holding the lock waits.
  std::mutex jobs_mutex;
  Receiver<std::string> jobs;

  mutable std::shared_mutex manifest_mutex;
  protocol::AssetIconManifest manifest;

  std::mutex handler_mutex;
  std::shared_ptr<SymbolIconJobHandler> handler = std::make_shared<IdleJobHandler>();

  LockedMap<std::string, IconPayload> ready{0, KeyedHash<std::string>{HashKeys::fresh()}};
  Guarded<IconKeySet> in_flight{0, KeyedHash<std::string>{HashKeys::fresh()}};
  LockedMap<std::string, Clock::Instant> failed{0, KeyedHash<std::string>{HashKeys::fresh()}};
  Clock& clock;

  std::optional<std::string> next_job() {
    std::lock_guard lock(jobs_mutex);
    return jobs.recv_blocking();
  }

  void serve(const std::string& key) {
    std::shared_ptr<SymbolIconJobHandler> h;
    {
      std::lock_guard lock(handler_mutex);
      h = handler;
    }
    std::optional<IconPayload> icon;
    if (!network_offline()) {
      protocol::AssetIconManifest copy;
      {
        std::shared_lock lock(manifest_mutex);
        copy = manifest;
      }
      icon = h->run(copy, key);
    }
    if (icon) {
      ready.lock()->insert_or_assign(key, std::move(*icon));
      failed.lock()->erase(key);
    } else {
      failed.lock()->insert_or_assign(key, clock.now());
    }
    in_flight.lock()->erase(key);
    h->job_done();
  }
};

SymbolIconLoader::SymbolIconLoader(protocol::AssetIconManifest manifest, Clock& clock) {
  auto [tx, rx] = make_channel<std::string>(kQueueCapacity);
  jobs_ = std::move(tx);
  shared_ = std::make_shared<Shared>(std::move(rx), std::move(manifest), clock);
  for (unsigned i = 0; i < kWorkers; ++i) {
    const std::string name = fmt::format("symbol-icon-{}", i);
    try {
      std::thread worker([shared = shared_, name] {
        run_guarded(name, [&] {
          while (auto key = shared->next_job()) shared->serve(*key);
        });
      });
      ::pthread_setname_np(worker.native_handle(), os_thread_name(name).c_str());
      worker.detach();
      ++workers_started_;
    } catch (const std::system_error&) {
      // Left out: the other workers serve the queue.
    }
  }
}

SymbolIconLoader::~SymbolIconLoader() = default;

IconJobOffer SymbolIconLoader::offer(std::string key) {
  auto sent = jobs_.try_send(std::move(key));
  if (sent) return IconJobOffer::Queued;
  return sent.error().kind == TrySendErrorKind::Full ? IconJobOffer::Full : IconJobOffer::Closed;
}

void SymbolIconLoader::set_job_handler(std::shared_ptr<SymbolIconJobHandler> handler) {
  if (!handler) handler = std::make_shared<IdleJobHandler>();
  std::lock_guard lock(shared_->handler_mutex);
  shared_->handler = std::move(handler);
}

protocol::AssetIconManifest SymbolIconLoader::manifest() const {
  std::shared_lock lock(shared_->manifest_mutex);
  return shared_->manifest;
}

LockedMap<std::string, IconPayload>& SymbolIconLoader::ready() { return shared_->ready; }
Guarded<SymbolIconLoader::IconKeySet>& SymbolIconLoader::in_flight() { return shared_->in_flight; }
LockedMap<std::string, Clock::Instant>& SymbolIconLoader::failed() { return shared_->failed; }

SymbolIconLoader& symbol_icon_loader() {
  static SymbolIconLoader* const loader =
      new SymbolIconLoader(protocol::normalize_icon_manifest(protocol::builtin_icon_manifest()));
  return *loader;
}

}  // namespace qv::app
