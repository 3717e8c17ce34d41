// Test support: a loopback stand-in for the exchange's REST services and its
// public archive (every base URL points at one HTTP server), a fake clock,
// and a Binance worker's LimitedClient for any market; instruments, kline
// rows and the weight a worker was charged.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "market/http/request.hpp"
#include "market/venues/binance/rest.hpp"
#include "testing/fake_clock.hpp"
#include "testing/http_server.hpp"

namespace qv::market::binance::test {

inline constexpr std::int64_t kNow = 1'700'000'000'000;  // 2023-11-14T22:13:20Z
inline constexpr std::uint64_t kNowU = static_cast<std::uint64_t>(kNow);

inline TickerInfo info_of(std::string_view symbol, Exchange exchange, std::optional<float> contract = std::nullopt,
                          float tick = 0.01f) {
  return TickerInfo::make(Ticker(symbol, exchange), tick, 0.001f, contract);
}

// A kline row as the exchange sends it.
inline std::string kline_row(std::uint64_t open, std::string_view o, std::string_view c, std::string_view v,
                             std::string_view taker_buy) {
  return fmt::format(R"([{},"{}","{}","{}","{}","{}",{},"0",1,"{}","0","0"])", open, o, o, c, c, v, open + 999,
                     taker_buy);
}

// The weight the worker's limiter was charged (no used-weight header is sent).
inline std::uint64_t charged(const http::LimitedClient& w) {
  const auto* l = w.limiter.as<http::UsedWeightLimiter>();
  return l->fallback().capacity() - l->fallback().available();
}

struct LoopbackBinance {
  qv::testing::HttpServer server;
  qv::testing::FakeClock clock{kNow};
  std::shared_ptr<const net::http::HttpClient> http = net::http::HttpClient::create({});
  BinanceUrls urls;

  LoopbackBinance() {
    std::string base = server.url("");
    if (base.ends_with('/')) base.pop_back();
    urls = BinanceUrls{base, base, base, base};
    server.set_handler([this](const qv::testing::HttpRequest& r) {
      std::lock_guard lock(mutex_);
      auto it = bodies_.find(r.path());
      if (it == bodies_.end()) return qv::testing::HttpResponse::json(404, R"({"code":-1})");
      std::string body = it->second.front();
      if (it->second.size() > 1) it->second.erase(it->second.begin());
      return qv::testing::HttpResponse::text(200, std::move(body), "application/octet-stream");
    });
  }

  // Answers `path` with these bodies in turn, the last one for ever.
  void serve(const std::string& path, std::vector<std::string> in_turn) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::move(in_turn);
  }
  void serve(const std::string& path, std::string body) { serve(path, std::vector<std::string>{std::move(body)}); }

  http::LimitedClient worker(MarketKind market) { return {http, http::binance_limiter(clock, market), &clock, market}; }

  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path());
    return out;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> bodies_;
};

}  // namespace qv::market::binance::test
