// The process's symbol-icon loader: a bounded queue of icon download jobs,
// four worker threads serving it, the icon manifest and the shared maps in
// which the workers and the UI thread exchange keys and icons.
//
// What a job does is the symbol chip's: it installs a SymbolIconJobHandler.
// The loader takes jobs off the queue, runs the handler on a copy of the
// manifest and records the outcome. While the program runs offline no job
// reaches the handler: each one ends as failed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/locked_map.hpp"
#include "protocol/asset_icons.hpp"

namespace qv::app {

// The bytes of one icon and their format.
struct IconPayload {
  std::vector<std::uint8_t> bytes;
  protocol::AssetIconFormat format = protocol::AssetIconFormat::png;
  bool operator==(const IconPayload&) const = default;
};

class SymbolIconJobHandler {
 public:
  virtual ~SymbolIconJobHandler() = default;
  // Runs on a worker thread for one lower-case icon key, with the copy of the
  // manifest taken for this job. Returns the icon, or none when the job failed.
  virtual std::optional<IconPayload> run(const protocol::AssetIconManifest& manifest, const std::string& key) = 0;
  // Called on the worker thread once the outcome of a job is recorded.
  virtual void job_done() {}
};

enum class IconJobOffer {
  Queued,
  Full,    // 128 keys are waiting
  Closed,  // no worker will take it any more
};

class SymbolIconLoader {
 public:
  static constexpr std::size_t kQueueCapacity = 128;
  static constexpr unsigned kWorkers = 4;

  using IconKeySet = std::unordered_set<std::string, KeyedHash<std::string>>;

  // Starts the workers, named "symbol-icon-0" to "symbol-icon-3"; a thread
  // that cannot be started is left out. `clock` stamps failures.
  explicit SymbolIconLoader(protocol::AssetIconManifest manifest, Clock& clock = system_clock());
  // Closes the queue: the workers finish the jobs still queued and end.
  ~SymbolIconLoader();
  SymbolIconLoader(const SymbolIconLoader&) = delete;
  SymbolIconLoader& operator=(const SymbolIconLoader&) = delete;

  // Queues the lower-case key without waiting.
  IconJobOffer offer(std::string key);

  // Replaces the job handler; jobs taken from then on use the new one. The
  // loader starts with one that does nothing (every job fails).
  void set_job_handler(std::shared_ptr<SymbolIconJobHandler> handler);

  // A copy of the current manifest.
  protocol::AssetIconManifest manifest() const;
  unsigned workers_started() const noexcept { return workers_started_; }

  // Finished icons by lower-case key; the UI thread takes them out.
  LockedMap<std::string, IconPayload>& ready();
  // Keys queued or being worked on. The caller that offers a key adds it; the
  // worker removes it when the job ends.
  Guarded<IconKeySet>& in_flight();
  // Keys whose last job failed, with the instant of the failure.
  LockedMap<std::string, Clock::Instant>& failed();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  Sender<std::string> jobs_;
  unsigned workers_started_ = 0;
};

// The process's loader, created on first use with the built-in manifest and
// never destroyed. The first caller panics when the built-in manifest does
// not read.
SymbolIconLoader& symbol_icon_loader();

}  // namespace qv::app
