// The icon loader against a loopback HTTPS server with the test CA, its
// CONNECT proxy and a fake clock.
#include "app/ui/symbol_icons.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>
#include <set>

#include "base/offline.hpp"
#include "testing/connect_proxy.hpp"
#include "testing/fake_clock.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using protocol::AssetIconFormat;
using protocol::AssetIconManifest;
using protocol::AssetIconSource;

std::string icon_png_text(int w, int h) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

class FakeTexture : public TextureHandle {
 public:
  FakeTexture(int id, int w, int h) : id_(id), w_(w), h_(h) {}
  ImTextureID id() const override { return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id_)); }
  ImVec2 size() const override { return ImVec2(static_cast<float>(w_), static_cast<float>(h_)); }

 private:
  int id_, w_, h_;
};

TEST(IconManifest, Validation) {
  auto good = [] {
    AssetIconManifest m;
    m.version = 3;
    m.sources = {{"cdn", "https://icons.test/{symbol_lower}.png", AssetIconFormat::png}};
    m.aliases = {{"1000pepe", "pepe"}};
    return m;
  };
  const auto ok = validate_icon_manifest(good());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->aliases.at("1000PEPE"), "PEPE") << "normalised to upper case";
  struct Case {
    const char* name;
    std::function<void(AssetIconManifest&)> spoil;
  };
  const Case cases[] = {
      {"version 0", [](AssetIconManifest& m) { m.version = 0; }},
      {"no sources", [](AssetIconManifest& m) { m.sources.clear(); }},
      {"9 sources", [](AssetIconManifest& m) { m.sources.assign(9, m.sources[0]); }},
      {"no {symbol", [](AssetIconManifest& m) { m.sources[0].url_template = "https://icons.test/x.png"; }},
      {"plain http", [](AssetIconManifest& m) { m.sources[0].url_template = "http://icons.test/{symbol}.png"; }},
      {"source id too long", [](AssetIconManifest& m) { m.sources[0].id = std::string(49, 'a'); }},
      {"override of 2049 bytes",
       [](AssetIconManifest& m) {
         m.overrides["BTC"] = {"https://" + std::string(2041, 'a'), AssetIconFormat::png};
       }},
      {"4097 aliases",
       [](AssetIconManifest& m) {
         for (int i = 0; i < 4097; ++i) m.aliases[fmt::format("K{}", i)] = "BTC";
       }},
      {"alias key with a slash", [](AssetIconManifest& m) { m.aliases["A/B"] = "BTC"; }},
      {"local-only key of 25", [](AssetIconManifest& m) { m.local_only.insert(std::string(25, 'A')); }},
  };
  for (const Case& c : cases) {
    AssetIconManifest m = good();
    c.spoil(m);
    EXPECT_FALSE(validate_icon_manifest(m)) << c.name;
  }
  AssetIconManifest edge = good();
  edge.overrides["BTC"] = {"https://" + std::string(2040, 'a'), AssetIconFormat::png};
  EXPECT_TRUE(validate_icon_manifest(edge)) << "2,048 bytes is allowed";
}

TEST(IconCache, The513thIconEvictsTheLeastRecentlyDrawn) {
  SymbolIconCache cache;
  for (int i = 0; i < 512; ++i)
    symbol_icon_cache_insert(cache, fmt::format("k{}", i), std::make_shared<FakeTexture>(i, 1, 1));
  symbol_icon_cache_insert(cache, "k0", std::make_shared<FakeTexture>(0, 1, 1));  // drawn again
  symbol_icon_cache_insert(cache, "k512", std::make_shared<FakeTexture>(512, 1, 1));
  EXPECT_EQ(cache.textures.size(), 512u);
  EXPECT_TRUE(cache.textures.contains("k0"));
  EXPECT_FALSE(cache.textures.contains("k1"));
  EXPECT_EQ(cache.recency.size(), 512u);
}

// A loader over an HTTPS icon server; the manifest is served by the same
// server and fetched at start.
class IconLoaderTest : public ::testing::Test {
 protected:
  qv::testing::TempDir dir;
  qv::testing::TestCa ca{dir.path()};
  qv::testing::HttpServer server{{.tls = ca.issue()}};
  qv::testing::FakeClock clock;
  SymbolIconCache cache;
  int uploads = 0;
  std::vector<std::pair<int, int>> uploaded_sizes;
  TextureUpload upload = [this](std::string_view, int w, int h, const unsigned char*) {
    uploaded_sizes.emplace_back(w, h);
    return std::make_unique<FakeTexture>(++uploads, w, h);
  };

  IconLoaderOptions options(int workers = 2) {
    IconLoaderOptions o;
    o.clock = &clock;
    o.cache_dir = dir.path() / "cache" / "symbol-icons";
    o.icon_folder = dir.path() / "assets" / "symbol-icons";
    o.user_agent = "Zeltrix/0.1.5";
    o.ca_file = ca.cert_file().string();
    o.timeout = 1500ms;
    o.connect_timeout = 1000ms;
    o.workers = workers;
    return o;
  }

  std::string manifest_json(std::uint32_t version = 7) const {
    return fmt::format(R"({{"version": {}, "sources": [{{"id": "local", "url_template": "{}", "format": "png"}}],
                          "aliases": {{"1000PEPE": "PEPE"}}, "local_only": ["XAU", "XAG"]}})",
                       version, server.url("/icons/{symbol_lower}.png"));
  }

  // Starts the loader with the server's manifest and waits until it is in force.
  void start(SymbolIconLoader& loader, std::optional<net::Proxy> proxy = std::nullopt, std::uint32_t version = 7) {
    server.enqueue("/v1/assets/icons/manifest", qv::testing::HttpResponse::json(200, manifest_json(version)));
    loader.start_manifest(server.url("/v1/assets/icons/manifest"), std::move(proxy));
    for (int i = 0; i < 200 && loader.manifest().version != version; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(loader.manifest().version, version);
  }

  // Draws the chip until a texture comes (or a bounded number of tries).
  std::optional<ImTextureID> resolve_after_download(SymbolIconLoader& loader, std::string_view key) {
    if (auto t = loader.resolve(cache, key, upload)) return t;
    EXPECT_TRUE(loader.wait_idle(5s));
    return loader.resolve(cache, key, upload);
  }
};

TEST_F(IconLoaderTest, DownloadsOnceCachesOnDiskAndMakesATexture) {
  server.set_handler([](const qv::testing::HttpRequest& r) {
    if (r.path() == "/icons/btc.png") return qv::testing::HttpResponse::text(200, icon_png_text(600, 300), "image/png");
    return qv::testing::HttpResponse::text(404, "");
  });
  SymbolIconLoader loader(options());
  start(loader);
  EXPECT_FALSE(loader.resolve(cache, "btc", upload));
  EXPECT_FALSE(loader.resolve(cache, "BTC", upload)) << "a second chip of the key in the same frame";
  const auto t = resolve_after_download(loader, "BTC");
  ASSERT_TRUE(t);
  EXPECT_EQ(uploaded_sizes, (std::vector<std::pair<int, int>>{{128, 64}}));
  std::size_t icon_requests = 0;
  for (const auto& r : server.requests()) {
    if (r.path() == "/icons/btc.png") {
      ++icon_requests;
      EXPECT_EQ(r.header("User-Agent"), "Zeltrix/0.1.5");
    }
  }
  EXPECT_EQ(icon_requests, 1u) << "one job for two chips";
  EXPECT_TRUE(fs::exists(dir.path() / "cache" / "symbol-icons" / "v7-btc.png"));
  for (const auto& e : fs::directory_iterator(dir.path() / "cache" / "symbol-icons")) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
  }
  // A new context (an empty texture cache) reads the disk cache: no download.
  SymbolIconCache other;
  EXPECT_TRUE(loader.resolve(other, "BTC", upload));
  EXPECT_EQ(server.requests().size(), 2u) << "manifest + one icon";
}

TEST_F(IconLoaderTest, FailuresAreRetriedAfter900Seconds) {
  struct Case {
    const char* name;
    qv::testing::HttpResponse response;
  };
  std::string big = icon_png_text(4, 4);
  big.resize(600'000, '\0');
  qv::testing::HttpResponse no_length = qv::testing::HttpResponse::text(200, big, "image/png");
  no_length.chunked = true;
  no_length.parts = {{0ms, big.substr(0, 300'000)}, {0ms, big.substr(300'000)}};
  qv::testing::HttpResponse huge_declared = qv::testing::HttpResponse::text(200, icon_png_text(4, 4), "image/png");
  huge_declared.content_length = std::size_t{1} << 40;
  qv::testing::HttpResponse slow = qv::testing::HttpResponse::text(200, icon_png_text(4, 4), "image/png");
  slow.delay = 3000ms;
  const Case cases[] = {
      {"404", qv::testing::HttpResponse::text(404, "")},
      {"oversize with length", qv::testing::HttpResponse::text(200, big, "image/png")},
      {"oversize without length", no_length},
      {"huge declared size", huge_declared},
      {"slow", slow},
      {"not an image", qv::testing::HttpResponse::text(200, "hello", "image/png")},
  };
  SymbolIconLoader loader(options());
  start(loader);
  int n = 0;
  for (const Case& c : cases) {
    const std::string key = fmt::format("key{}", n++);
    server.enqueue("/icons/" + key + ".png", c.response);
    EXPECT_FALSE(loader.resolve(cache, key, upload));
    ASSERT_TRUE(loader.wait_idle(10s)) << c.name;
    EXPECT_TRUE(loader.failed(key)) << c.name;
    EXPECT_FALSE(loader.resolve(cache, key, upload));
    EXPECT_FALSE(loader.in_flight(key)) << c.name << ": not queued again before 900 s";
  }
  clock.advance(899s);
  EXPECT_FALSE(loader.resolve(cache, "key0", upload));
  EXPECT_FALSE(loader.in_flight("key0"));
  clock.advance(1s);
  server.enqueue("/icons/key0.png", qv::testing::HttpResponse::text(200, icon_png_text(8, 8), "image/png"));
  const auto t = resolve_after_download(loader, "key0");
  EXPECT_TRUE(t) << "queued again at 900 s, and this time it works";
  EXPECT_FALSE(loader.failed("key0"));
}

TEST_F(IconLoaderTest, InvalidAndLocalOnlyKeysAreNeverDownloaded) {
  SymbolIconLoader loader(options());
  start(loader);
  fs::create_directories(dir.path() / "assets" / "symbol-icons");
  std::ofstream(dir.path() / "assets" / "symbol-icons" / "xau.png", std::ios::binary) << icon_png_text(16, 16);
  EXPECT_TRUE(loader.resolve(cache, "XAU", upload)) << "a local-only key's PNG next to the program is shown";
  for (std::string_view key : {"XAG", "ABCDEFGHIJKLMNOPQRSTUVWXY", "a/b", "a.b", "狗狗币"}) {
    EXPECT_FALSE(loader.resolve(cache, key, upload));
  }
  EXPECT_FALSE(loader.resolve(cache, "xau2", upload));  // a normal key: queued
  ASSERT_TRUE(loader.wait_idle(5s));
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) paths.push_back(r.path());
  EXPECT_EQ(paths, (std::vector<std::string>{"/v1/assets/icons/manifest", "/icons/xau2.png"}));
}

TEST_F(IconLoaderTest, AliasesLeadToTheCanonicalIcon) {
  server.enqueue("/icons/pepe.png", qv::testing::HttpResponse::text(200, icon_png_text(8, 8), "image/png"));
  SymbolIconLoader loader(options());
  start(loader);
  EXPECT_TRUE(resolve_after_download(loader, "1000PEPE"));
  EXPECT_TRUE(loader.resolve(cache, "PEPE", upload)) << "the same texture";
  EXPECT_EQ(uploads, 1);
}

TEST_F(IconLoaderTest, OfflineJobsFailWithoutARequest) {
  SymbolIconLoader loader(options());
  start(loader);
  const std::size_t before = server.requests().size();
  set_network_offline(true);
  loader.resolve(cache, "ETH", upload);
  const bool idle = loader.wait_idle(5s);
  set_network_offline(false);
  ASSERT_TRUE(idle);
  EXPECT_TRUE(loader.failed("eth"));
  EXPECT_EQ(server.requests().size(), before);
}

std::multiset<std::string> thread_names_of_process() {
  std::multiset<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.insert(name);
  }
  return names;
}

TEST_F(IconLoaderTest, FourNamedWorkers) {
  SymbolIconLoader loader(options(4));
  std::multiset<std::string> names;
  auto all_named = [&] {
    for (int i = 0; i < 4; ++i) {
      if (names.count(fmt::format("symbol-icon-{}", i)) != 1) return false;
    }
    return true;
  };
  // The workers name themselves as they start: look again until all have.
  for (int i = 0; i < 1000; ++i) {
    names = thread_names_of_process();
    if (all_named()) break;
    std::this_thread::yield();
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(names.count(fmt::format("symbol-icon-{}", i)), 1u) << i;
}

TEST_F(IconLoaderTest, A129thKeyWaitsForRoomWithoutFailing) {
  SymbolIconLoader loader(options(0));  // no workers: the queue only fills
  start(loader);
  for (int i = 0; i < 128; ++i) loader.resolve(cache, fmt::format("q{}", i), upload);
  EXPECT_FALSE(loader.resolve(cache, "q128", upload));
  EXPECT_FALSE(loader.in_flight("q128"));
  EXPECT_FALSE(loader.failed("q128"));
  EXPECT_TRUE(loader.in_flight("q127"));
}

TEST_F(IconLoaderTest, CacheFilesOfAnotherManifestVersionAreNotRead) {
  fs::create_directories(dir.path() / "cache" / "symbol-icons");
  std::ofstream(dir.path() / "cache" / "symbol-icons" / "v1-eth.png", std::ios::binary) << icon_png_text(8, 8);
  std::ofstream(dir.path() / "cache" / "symbol-icons" / "sol.png", std::ios::binary) << icon_png_text(8, 8);
  server.enqueue("/icons/eth.png", qv::testing::HttpResponse::text(200, icon_png_text(8, 8), "image/png"));
  SymbolIconLoader loader(options());
  start(loader, std::nullopt, 2);
  EXPECT_TRUE(loader.resolve(cache, "SOL", upload)) << "an unversioned file is still read";
  EXPECT_FALSE(loader.resolve(cache, "ETH", upload)) << "v1 is not read under version 2";
  ASSERT_TRUE(loader.wait_idle(5s));
  EXPECT_TRUE(fs::exists(dir.path() / "cache" / "symbol-icons" / "v2-eth.png"));
}

TEST_F(IconLoaderTest, DownloadsGoThroughTheConfiguredProxyOnly) {
  qv::testing::ConnectProxy proxy({.credentials = qv::testing::ProxyCredentials{"alice", "s3cret"}});
  server.enqueue("/icons/btc.png", qv::testing::HttpResponse::text(200, icon_png_text(8, 8), "image/png"));
  auto auth = net::ProxyAuth::create("alice", SecretString(std::string("s3cret")));
  ASSERT_TRUE(auth);
  net::Proxy via{net::ProxyScheme::Http, "127.0.0.1", proxy.port(), *auth};
  SymbolIconLoader loader(options());
  start(loader, via);
  EXPECT_TRUE(resolve_after_download(loader, "BTC"));
  ASSERT_TRUE(proxy.wait_requests(1, 5s));  // one tunnel carries both requests
  for (const auto& r : proxy.requests()) EXPECT_EQ(r.target, fmt::format("127.0.0.1:{}", server.port()));
}

TEST_F(IconLoaderTest, AProxyThatCannotConnectIsNeverBypassed) {
  qv::testing::ConnectProxy proxy{qv::testing::ConnectProxy::Options{}};
  proxy.fail_all(qv::testing::ConnectFault::status_code(502));
  SymbolIconLoader loader(options());
  loader.start_manifest(server.url("/v1/assets/icons/manifest"),
                        net::Proxy{net::ProxyScheme::Http, "127.0.0.1", proxy.port(), std::nullopt});
  ASSERT_TRUE(proxy.wait_requests(1, 5s));
  EXPECT_TRUE(server.requests().empty()) << "no direct connection to the server";
  EXPECT_EQ(loader.manifest().version, 1u) << "the built-in manifest stays";
}

}  // namespace
}  // namespace qv::app
