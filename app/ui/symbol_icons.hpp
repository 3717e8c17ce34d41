// Coin and asset logos for the symbol chip: icon keys become textures.
//
// The loader keeps the icon manifest (where icons come from), a queue of at
// most 128 keys that four download workers drain, and the pending, ready and
// failed keys. The UI thread only reads small local files and trades keys
// and byte buffers with the workers; it never touches the network.
//
//   SymbolIconLoader& icons = init_symbol_icon_loader(options);  // once, never destroyed
//   icons.start_manifest(manifest_url, proxy);                      // at start-up
//   std::optional<ImTextureID> t = icons.resolve(cache, "BTC", upload);  // every chip draw
//
// A key's life: absent → pending (queued or downloading) → ready (bytes
// waiting for the UI) → cached (a texture in this context's cache); or
// failed, retried by the first draw 900 s after the failure. Downloads go
// only through the configured proxy when there is one, and only over HTTPS.
#pragma once

#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/ui/icon_images.hpp"
#include "app/ui/texture.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "net/proxy.hpp"
#include "protocol/asset_icons.hpp"

namespace qv::net::http {
class HttpClient;
}

namespace qv::app {

inline constexpr std::size_t kIconQueueCapacity = 128;
inline constexpr std::size_t kIconTextureCapacity = 512;
inline constexpr auto kIconRetryAfter = std::chrono::seconds(900);
inline constexpr auto kIconPendingRepaint = std::chrono::milliseconds(200);

// The manifest with upper-case keys when every limit holds (version not 0,
// 1 to 8 sources with https templates holding "{symbol", at most 4,096
// aliases and overrides, keys of 1 to 24 letters, digits, "_" or "-",
// https override URLs of 8 to 2,048 bytes); none otherwise.
std::optional<protocol::AssetIconManifest> validate_icon_manifest(protocol::AssetIconManifest manifest);

// The textures of one GUI context, least recently drawn first.
struct SymbolIconCache {
  std::deque<std::string> recency;
  std::unordered_map<std::string, std::shared_ptr<TextureHandle>> textures;
};
void symbol_icon_cache_insert(SymbolIconCache& cache, const std::string& lower_key,
                              std::shared_ptr<TextureHandle> texture);

struct IconLoaderOptions {
  Clock* clock = nullptr;             // none: the system clock
  std::filesystem::path cache_dir;    // the "symbol-icons" folder of the cache directory
  std::filesystem::path icon_folder;  // the icons shipped next to the program
  std::string user_agent;             // "Zeltrix/{version}"
  std::string ca_file;                // an extra trust anchor (tests)
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds timeout{8000};
  int workers = 4;
  // Asks the UI for a frame within the delay; callable from any thread.
  std::function<void(std::chrono::milliseconds)> repaint;
};

class SymbolIconLoader {
 public:
  explicit SymbolIconLoader(IconLoaderOptions options);
  // Closes the queue and waits for the workers (test instances; the
  // program's loader is never destroyed).
  ~SymbolIconLoader();
  SymbolIconLoader(const SymbolIconLoader&) = delete;
  SymbolIconLoader& operator=(const SymbolIconLoader&) = delete;

  // Builds the download client (through `proxy` when one is configured) and,
  // the first time an address is given, fetches the server's manifest on a
  // thread of its own.
  void start_manifest(std::optional<std::string> manifest_url, std::optional<net::Proxy> proxy);

  // The texture of an icon key for this context, or none (queued, pending,
  // failed or not an icon). UI thread only.
  std::optional<ImTextureID> resolve(SymbolIconCache& cache, std::string_view key, const TextureUpload& upload);

  // For tests and diagnostics.
  protocol::AssetIconManifest manifest() const;
  bool in_flight(std::string_view lower_key) const;
  bool failed(std::string_view lower_key) const;
  // Waits until nothing is queued or downloading, or the deadline passes.
  bool wait_idle(std::chrono::milliseconds timeout) const;

 private:
  using ClientList = std::vector<std::shared_ptr<const net::http::HttpClient>>;

  void worker();
  void run_job(const std::string& lower_key);
  std::optional<IconPayload> download(const ClientList& clients, const std::string& url,
                                      protocol::AssetIconFormat format) const;
  void write_cache(std::uint32_t version, const std::string& lower_key, const IconPayload& payload) const;
  std::optional<IconPayload> read_file(const std::filesystem::path& path, protocol::AssetIconFormat format) const;
  std::shared_ptr<const net::http::HttpClient> build_client(const std::optional<net::Proxy>& proxy) const;
  void repaint(std::chrono::milliseconds within) const;

  IconLoaderOptions options_;
  Clock& clock_;
  std::optional<Sender<std::string>> jobs_;
  std::mutex jobs_rx_mutex_;
  std::optional<Receiver<std::string>> jobs_rx_;
  mutable std::mutex ready_mutex_;
  std::map<std::string, IconPayload> ready_;
  mutable std::mutex in_flight_mutex_;
  mutable std::condition_variable idle_cv_;
  std::set<std::string, std::less<>> in_flight_;
  mutable std::shared_mutex manifest_mutex_;
  protocol::AssetIconManifest manifest_;
  mutable std::mutex failed_mutex_;
  std::map<std::string, Clock::Instant, std::less<>> failed_;
  mutable std::shared_mutex clients_mutex_;
  ClientList clients_;
  bool proxy_configured_ = false;
  std::atomic<bool> manifest_fetch_started_{false};
  std::vector<std::thread> workers_;
  std::thread manifest_thread_;  // joined only by test instances
};

// The program's loader: made by the first call, never destroyed (detached
// workers wait on it until the process ends).
SymbolIconLoader& init_symbol_icon_loader(IconLoaderOptions options);

}  // namespace qv::app
