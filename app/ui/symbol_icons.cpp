#include "app/ui/symbol_icons.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/offline.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"
#include "base/thread_name.hpp"
#include "net/http/http_client.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using protocol::AssetIconFormat;
using protocol::AssetIconManifest;

constexpr std::string_view kIconLogTarget = "app::ui::symbol_chip";

bool icon_https_url(std::string_view url, std::size_t min, std::size_t max) {
  return url.size() >= min && url.size() <= max && url.starts_with("https://");
}

std::string_view icon_extension(AssetIconFormat f) { return f == AssetIconFormat::svg ? "svg" : "png"; }

}  // namespace

std::optional<AssetIconManifest> validate_icon_manifest(AssetIconManifest m) {
  using protocol::is_icon_key;
  if (m.version == 0 || m.sources.empty() || m.sources.size() > 8) return std::nullopt;
  if (m.aliases.size() > 4096 || m.overrides.size() > 4096) return std::nullopt;
  for (const protocol::AssetIconSource& s : m.sources) {
    if (s.id.empty() || s.id.size() > 48 ||
        !std::ranges::all_of(s.id, [](char c) { return is_icon_key(std::string_view(&c, 1)); })) {
      return std::nullopt;
    }
    if (!icon_https_url(s.url_template, 8, std::string::npos) || s.url_template.find("{symbol") == std::string::npos) {
      return std::nullopt;
    }
  }
  for (const auto& [k, v] : m.aliases) {
    if (!is_icon_key(k) || !is_icon_key(v)) return std::nullopt;
  }
  for (const auto& [k, o] : m.overrides) {
    if (!is_icon_key(k) || !icon_https_url(o.url, 8, 2048)) return std::nullopt;
  }
  for (const std::string& k : m.local_only) {
    if (!is_icon_key(k)) return std::nullopt;
  }
  return protocol::normalize_icon_manifest(std::move(m));
}

void symbol_icon_cache_insert(SymbolIconCache& cache, const std::string& key, std::shared_ptr<TextureHandle> texture) {
  std::erase(cache.recency, key);
  cache.recency.push_back(key);
  cache.textures.insert_or_assign(key, std::move(texture));
  while (cache.textures.size() > kIconTextureCapacity && !cache.recency.empty()) {
    cache.textures.erase(cache.recency.front());
    cache.recency.pop_front();
  }
}

SymbolIconLoader::SymbolIconLoader(IconLoaderOptions options)
    : options_(std::move(options)),
      clock_(options_.clock != nullptr ? *options_.clock : system_clock()),
      manifest_(protocol::builtin_icon_manifest()) {
  auto [tx, rx] = make_channel<std::string>(kIconQueueCapacity);
  jobs_.emplace(std::move(tx));
  jobs_rx_.emplace(std::move(rx));
  for (int i = 0; i < options_.workers; ++i) {
    workers_.emplace_back([this, i] {
      set_current_thread_name(fmt::format("symbol-icon-{}", i));
      run_guarded("symbol icon worker", [this] { worker(); });
    });
  }
}

SymbolIconLoader::~SymbolIconLoader() {
  jobs_.reset();  // the last sender: the queue closes once drained
  for (std::thread& t : workers_) t.join();
  if (manifest_thread_.joinable()) manifest_thread_.join();
}

std::shared_ptr<const net::http::HttpClient> SymbolIconLoader::build_client(
    const std::optional<net::Proxy>& proxy) const {
  net::http::HttpClientOptions o;
  o.timeout = options_.timeout;
  o.connect_timeout = options_.connect_timeout;
  o.proxy = proxy;
  o.ca_file = options_.ca_file;
  o.max_body_bytes = kMaxIconBytes;
  o.ignore_system_proxy = true;
  o.follow_redirects = false;
  o.user_agent = options_.user_agent;
  return net::http::HttpClient::create(std::move(o));
}

void SymbolIconLoader::repaint(std::chrono::milliseconds within) const {
  if (options_.repaint) options_.repaint(within);
}

void SymbolIconLoader::start_manifest(std::optional<std::string> manifest_url, std::optional<net::Proxy> proxy) {
  // A configured proxy is the only route: a client through it, never a
  // direct one beside it (a proxy the HTTP client refuses fails every request).
  ClientList clients{build_client(proxy)};
  {
    std::unique_lock lock(clients_mutex_);
    clients_ = clients;
    proxy_configured_ = proxy.has_value();
  }
  if (!manifest_url) return;
  const std::string url = std::string(trim_white_space(*manifest_url));
  if (url.empty() || manifest_fetch_started_.exchange(true)) return;
  if (url.starts_with("http://")) {
    QV_LOG_WARN(kIconLogTarget, "icon manifest requested over plain http");
  }
  try {
    manifest_thread_ = std::thread([this, clients = std::move(clients), url] {
      set_current_thread_name("symbol-icon-manifest");
      run_guarded("symbol icon manifest", [&] {
        for (const auto& client : clients) {
          const net::http::Outcome out = client->send({.url = url});
          if (out.error || !out.head || out.head->status < 200 || out.head->status > 299) continue;
          auto parsed = AssetIconManifest::from_json(out.body);
          if (!parsed) continue;
          std::optional<AssetIconManifest> valid = validate_icon_manifest(std::move(*parsed));
          if (!valid) continue;
          {
            std::unique_lock lock(manifest_mutex_);
            manifest_ = std::move(*valid);
          }
          repaint(std::chrono::milliseconds(0));
          return;
        }
      });
    });
  } catch (const std::system_error&) {
    // No thread: the built-in manifest stays.
  }
}

protocol::AssetIconManifest SymbolIconLoader::manifest() const {
  std::shared_lock lock(manifest_mutex_);
  return manifest_;
}

bool SymbolIconLoader::in_flight(std::string_view key) const {
  std::lock_guard lock(in_flight_mutex_);
  return in_flight_.contains(key);
}

bool SymbolIconLoader::failed(std::string_view key) const {
  std::lock_guard lock(failed_mutex_);
  return failed_.contains(key);
}

bool SymbolIconLoader::wait_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(in_flight_mutex_);
  return idle_cv_.wait_for(lock, timeout, [this] { return in_flight_.empty(); });
}

void SymbolIconLoader::worker() {
  for (;;) {
    std::optional<std::string> key;
    {
      std::lock_guard lock(jobs_rx_mutex_);
      auto next = jobs_rx_->recv_blocking();
      if (!next) return;  // closed
      key = std::move(*next);
    }
    run_job(*key);
  }
}

std::optional<IconPayload> SymbolIconLoader::download(const ClientList& clients, const std::string& url,
                                                      AssetIconFormat format) const {
  if (!url.starts_with("https://")) return std::nullopt;
  for (const auto& client : clients) {
    const net::http::Outcome out = client->send({.url = url}, [](const net::http::ResponseHead& head) {
      if (head.status < 200 || head.status > 299) return net::http::HeadDecision::Drop;
      if (auto length = head.header("Content-Length")) {
        std::uint64_t n = 0;
        const auto [p, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
        if (ec != std::errc() || n > kMaxIconBytes) return net::http::HeadDecision::Drop;
      }
      return net::http::HeadDecision::ReadBody;
    });
    if (out.error || out.dropped || out.body.size() > kMaxIconBytes) continue;
    IconPayload payload{std::vector<std::uint8_t>(out.body.begin(), out.body.end()), format};
    if (validate_icon_payload(payload)) return payload;
  }
  return std::nullopt;
}

void SymbolIconLoader::write_cache(std::uint32_t version, const std::string& key, const IconPayload& payload) const {
  std::error_code ec;
  fs::create_directories(options_.cache_dir, ec);
  if (ec) return;
  const std::string name = fmt::format("v{}-{}.{}", version, key, icon_extension(payload.format));
  // The cache is shared with the program's other windows: a name of this process's own.
  const fs::path tmp = options_.cache_dir / fmt::format(".{}.{}.tmp", name, ::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(payload.bytes.data()), static_cast<std::streamsize>(payload.bytes.size()));
    if (!out) return;
  }
  fs::rename(tmp, options_.cache_dir / name, ec);
}

void SymbolIconLoader::run_job(const std::string& key) {
  const AssetIconManifest manifest = this->manifest();
  ClientList clients;
  bool proxy_configured = false;
  {
    std::shared_lock lock(clients_mutex_);
    clients = clients_;
    proxy_configured = proxy_configured_;
  }
  if (clients.empty() && !proxy_configured) clients.push_back(build_client(std::nullopt));
  std::optional<IconPayload> payload;
  // Offline (fixture mode) every job fails without a request.
  if (!network_offline() && protocol::icon_fetch_allowed(manifest, key)) {
    if (auto o = protocol::icon_override_for(manifest, key)) payload = download(clients, o->url, o->format);
    for (std::size_t i = 0; !payload && i < manifest.sources.size(); ++i) {
      if (auto url = protocol::icon_source_url(manifest.sources[i], key)) {
        payload = download(clients, *url, manifest.sources[i].format);
      }
    }
  }
  if (payload) {
    if (protocol::is_icon_key(key)) write_cache(manifest.version, key, *payload);
    {
      std::lock_guard lock(ready_mutex_);
      ready_.insert_or_assign(key, std::move(*payload));
    }
    std::lock_guard lock(failed_mutex_);
    failed_.erase(key);
  } else {
    std::lock_guard lock(failed_mutex_);
    failed_.insert_or_assign(key, clock_.now());
  }
  {
    std::lock_guard lock(in_flight_mutex_);
    in_flight_.erase(key);
  }
  idle_cv_.notify_all();
  repaint(std::chrono::milliseconds(0));
}

std::optional<IconPayload> SymbolIconLoader::read_file(const fs::path& path, AssetIconFormat format) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(kMaxIconBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto n = static_cast<std::size_t>(in.gcount());
  if (n == 0 || n > kMaxIconBytes) return std::nullopt;
  bytes.resize(n);
  return IconPayload{std::move(bytes), format};
}

std::optional<ImTextureID> SymbolIconLoader::resolve(SymbolIconCache& cache, std::string_view key,
                                                     const TextureUpload& upload) {
  const AssetIconManifest manifest = this->manifest();
  const std::string canonical = protocol::resolve_icon_alias(manifest, key);
  const std::string low = ascii_lower(canonical);
  auto make_texture = [&](const std::string& k, const IconPayload& p) -> std::shared_ptr<TextureHandle> {
    const std::optional<RgbaImage> img = icon_texture_image(p);
    if (!img || !upload) return nullptr;
    return upload(fmt::format("symbol_icon::{}", k), img->width, img->height, img->rgba.data());
  };

  std::map<std::string, IconPayload> taken;
  {
    std::lock_guard lock(ready_mutex_);
    taken.swap(ready_);
  }
  if (!taken.empty()) {
    repaint(std::chrono::milliseconds(0));
    std::vector<std::string> bad;
    for (auto& [k, p] : taken) {
      if (auto texture = make_texture(k, p)) {
        symbol_icon_cache_insert(cache, k, std::move(texture));
      } else {
        bad.push_back(k);
      }
    }
    if (!bad.empty()) {
      std::lock_guard lock(failed_mutex_);
      for (const std::string& k : bad) failed_.insert_or_assign(k, clock_.now());
    }
  }

  if (auto it = cache.textures.find(low); it != cache.textures.end()) {
    std::erase(cache.recency, low);
    cache.recency.push_back(low);
    return it->second->id();
  }
  if (!protocol::is_icon_key(low)) return std::nullopt;

  const std::string versioned = fmt::format("v{}-{}", manifest.version, low);
  const std::pair<fs::path, AssetIconFormat> files[] = {
      {options_.icon_folder / (low + ".png"), AssetIconFormat::png},
      {options_.cache_dir / (versioned + ".svg"), AssetIconFormat::svg},
      {options_.cache_dir / (versioned + ".png"), AssetIconFormat::png},
      {options_.cache_dir / (low + ".png"), AssetIconFormat::png},
  };
  for (const auto& [path, format] : files) {
    if (std::optional<IconPayload> p = read_file(path, format)) {
      if (auto texture = make_texture(low, *p)) {
        const ImTextureID id = texture->id();
        symbol_icon_cache_insert(cache, low, std::move(texture));
        return id;
      }
      break;  // found but not usable: ask for a download
    }
  }

  if (!protocol::icon_fetch_allowed(manifest, canonical)) return std::nullopt;
  {
    std::scoped_lock locks(in_flight_mutex_, failed_mutex_);
    const Clock::Instant now = clock_.now();
    std::erase_if(failed_, [now](const auto& e) { return now - e.second >= kIconRetryAfter; });
    if (failed_.contains(low) || in_flight_.contains(low)) {
      repaint(kIconPendingRepaint);
      return std::nullopt;
    }
    in_flight_.insert(low);
  }
  auto sent = jobs_->try_send(low);
  if (!sent) {
    std::scoped_lock locks(in_flight_mutex_, failed_mutex_);
    in_flight_.erase(low);
    if (sent.error().kind == TrySendErrorKind::Disconnected) failed_.insert_or_assign(low, clock_.now());
  }
  repaint(kIconPendingRepaint);
  return std::nullopt;
}

SymbolIconLoader& init_symbol_icon_loader(IconLoaderOptions options) {
  static SymbolIconLoader* loader = new SymbolIconLoader(std::move(options));
  return *loader;
}

}  // namespace qv::app
