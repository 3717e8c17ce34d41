#include "app/shell/symbol_icons.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "base/offline.hpp"
#include "base/thread_name.hpp"
#include "testing/fake_clock.hpp"

namespace qv::app {
namespace {

using namespace std::chrono_literals;

// Answers each key with its own bytes once the test opens the gate, and
// counts what happened.
class GatedHandler final : public SymbolIconJobHandler {
 public:
  std::optional<IconPayload> run(const protocol::AssetIconManifest& manifest, const std::string& key) override {
    std::unique_lock lock(mutex_);
    ++running_;
    thread_names_.insert(current_thread_name());
    manifest_versions_.insert(manifest.version);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    if (key.starts_with("fail")) return std::nullopt;
    return IconPayload{std::vector<std::uint8_t>(key.begin(), key.end()), protocol::AssetIconFormat::svg};
  }
  void job_done() override {
    std::lock_guard lock(mutex_);
    ++done_;
    changed_.notify_all();
  }

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait_running(int n) { return wait([&] { return running_ >= n; }); }
  bool wait_done(int n) { return wait([&] { return done_ >= n; }); }
  int running() {
    std::lock_guard lock(mutex_);
    return running_;
  }
  std::set<std::string> thread_names() {
    std::lock_guard lock(mutex_);
    return thread_names_;
  }
  std::set<std::uint32_t> manifest_versions() {
    std::lock_guard lock(mutex_);
    return manifest_versions_;
  }

 private:
  template <class P>
  bool wait(P pred) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, pred);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int running_ = 0;
  int done_ = 0;
  std::set<std::string> thread_names_;
  std::set<std::uint32_t> manifest_versions_;
};

protocol::AssetIconManifest manifest_v(std::uint32_t version) {
  protocol::AssetIconManifest m;
  m.version = version;
  return m;
}

// A loader on a fake clock whose jobs go to a GatedHandler.
struct LoaderRig {
  explicit LoaderRig(std::uint32_t manifest_version, bool gate_open) : loader(manifest_v(manifest_version), clock) {
    if (gate_open) handler->open();
    loader.set_job_handler(handler);
  }
  testing::FakeClock clock;
  SymbolIconLoader loader;
  std::shared_ptr<GatedHandler> handler = std::make_shared<GatedHandler>();
};

TEST(SymbolIconLoaderTest, FourNamedWorkersServeABoundedQueue) {
  LoaderRig rig(5, false);
  auto& [clock, loader, handler] = rig;
  ASSERT_EQ(loader.workers_started(), 4u);

  auto offer = [&](const std::string& key) {
    loader.in_flight().lock()->insert(key);  // as the caller that offers does
    return loader.offer(key);
  };
  // One job per worker, all held at the gate: four run at once.
  for (const char* key : {"btc", "eth", "sol", "fail-x"}) ASSERT_EQ(offer(key), IconJobOffer::Queued);
  ASSERT_TRUE(handler->wait_running(4));
  EXPECT_EQ(handler->thread_names(),
            (std::set<std::string>{"symbol-icon-0", "symbol-icon-1", "symbol-icon-2", "symbol-icon-3"}));

  // The queue itself holds 128 more; the next one is refused, not dropped silently.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(offer("k" + std::to_string(i)), IconJobOffer::Queued) << i;
  EXPECT_EQ(loader.offer("k128"), IconJobOffer::Full);
  EXPECT_EQ(handler->running(), 4);

  handler->open();
  ASSERT_TRUE(handler->wait_done(132));
  EXPECT_TRUE(loader.in_flight().lock()->empty());
  {
    auto ready = loader.ready().lock();
    EXPECT_EQ(ready->size(), 131u);
    EXPECT_EQ(ready->at("btc"), (IconPayload{{'b', 't', 'c'}, protocol::AssetIconFormat::svg}));
    EXPECT_EQ(ready->count("k127"), 1u);
    EXPECT_EQ(ready->count("k128"), 0u);
  }
  {
    auto failed = loader.failed().lock();
    ASSERT_EQ(failed->size(), 1u);
    EXPECT_EQ(failed->at("fail-x"), testing::FakeClock::kStart);
  }
  EXPECT_EQ(handler->manifest_versions(), std::set<std::uint32_t>{5});
}

TEST(SymbolIconLoaderTest, SuccessClearsAnEarlierFailure) {
  LoaderRig rig(1, true);
  auto& [clock, loader, handler] = rig;
  loader.failed().lock()->emplace("btc", clock.now());
  ASSERT_EQ(loader.offer("btc"), IconJobOffer::Queued);
  ASSERT_TRUE(handler->wait_done(1));
  EXPECT_TRUE(loader.failed().lock()->empty());
  EXPECT_EQ(loader.ready().lock()->count("btc"), 1u);
}

TEST(SymbolIconLoaderTest, OfflineJobsFailWithoutReachingTheHandler) {
  LoaderRig rig(1, true);
  auto& [clock, loader, handler] = rig;
  set_network_offline(true);
  loader.in_flight().lock()->insert("btc");
  clock.advance(5s);
  ASSERT_EQ(loader.offer("btc"), IconJobOffer::Queued);
  const bool done = handler->wait_done(1);
  set_network_offline(false);
  ASSERT_TRUE(done);
  EXPECT_EQ(handler->running(), 0);
  EXPECT_TRUE(loader.ready().lock()->empty());
  EXPECT_TRUE(loader.in_flight().lock()->empty());
  EXPECT_EQ(loader.failed().lock()->at("btc"), testing::FakeClock::kStart + 5s);
}

std::multiset<std::string> thread_names_of_process() {
  std::multiset<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.insert(name);
  }
  return names;
}

TEST(SymbolIconLoaderTest, ProcessLoaderIsMadeOnceUnderConcurrentFirstUse) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<SymbolIconLoader*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &symbol_icon_loader();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), 1u);

  SymbolIconLoader& loader = symbol_icon_loader();
  EXPECT_EQ(loader.workers_started(), 4u);
  const auto names = thread_names_of_process();
  for (int i = 0; i < 4; ++i) EXPECT_GE(names.count("symbol-icon-" + std::to_string(i)), 1u) << i;
  // The built-in manifest, normalised, with empty maps.
  EXPECT_EQ(loader.manifest(), protocol::normalize_icon_manifest(protocol::builtin_icon_manifest()));
  EXPECT_TRUE(loader.ready().lock()->empty());
  EXPECT_TRUE(loader.failed().lock()->empty());
}

}  // namespace
}  // namespace qv::app
