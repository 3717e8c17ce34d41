#include "market/http/request.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "testing/fake_clock.hpp"
#include "testing/http_server.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::http {
namespace {

using namespace std::chrono_literals;
using qv::testing::FakeClock;
using qv::testing::HttpServer;
using qv::testing::LogCapture;
using TestResponse = qv::testing::HttpResponse;

constexpr std::int64_t kOddSecond = 1'700'000'041'500;  // no refill by phase for the 2 s bucket

// A response without any header of its own.
TestResponse bare(int status, std::string body) {
  TestResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

struct Fixture {
  HttpServer server;
  FakeClock clock{kOddSecond};
  std::shared_ptr<const net::http::HttpClient> http = net::http::HttpClient::create({});
  LimitedClient client(Limiter limiter) { return {http, std::move(limiter), &clock}; }
};

TEST(HttpRequestWithLimits, StatusFailuresCarryTheirUserTextAndLogLine) {
  struct Case {
    const char* name;
    std::function<Limiter(Clock&)> limiter;
    TestResponse response;
    std::string user_text;
    std::string message;  // "{url}" is replaced
    bool logged_preview;
  } cases[] = {
      {"okx 429 exit", okx_limiter, TestResponse::json(429, "{\"a\":1}"), "Rate limited. Check logs for details.",
       "HTTP error 429 Too Many Requests for: {url}. Handle limiter exit status reached.", false},
      {"binance 418 exit", [](Clock& c) { return binance_limiter(c, MarketKind::Spot); },
       TestResponse::json(418, "x"), "Request was rejected. Check logs for details.",
       "HTTP error 418 I'm a teapot for: {url}. Handle limiter exit status reached.", false},
      {"bybit 403 exit", bybit_limiter, TestResponse::json(403, "x"), "Request was rejected. Check logs for details.",
       "HTTP error 403 Forbidden for: {url}. Handle limiter exit status reached.", false},
      {"okx 503", okx_limiter, TestResponse::text(503, "  down for maintenance \n", "text/plain"),
       "Server error. Check logs for details.",
       "GET {url}: HTTP 503 Service Unavailable | content-type=text/plain | response_len=24 | "
       "preview=down for maintenance",
       true},
      {"300 reaching the routine", okx_limiter, TestResponse::json(300, "[]"),
       "Request failed. Check logs for details.",
       "GET {url}: HTTP 300 Multiple Choices | content-type=application/json | response_len=2 | preview=[]", true},
      {"no content type", okx_limiter, bare(404, "nope"),
       "Request was rejected. Check logs for details.",
       "GET {url}: HTTP 404 Not Found | content-type=unknown | response_len=4 | preview=nope", true},
      {"content type outside visible ascii", okx_limiter,
       bare(599, "").with_header("Content-Type", "text/\xc3\xa9"),
       "Server error. Check logs for details.",
       "GET {url}: HTTP 599 <unknown status code> | content-type=unknown | response_len=0 | preview=", true},
  };
  for (auto& c : cases) {
    Fixture f;
    f.server.enqueue("/r", c.response);
    LimitedClient client = f.client(c.limiter(f.clock));
    std::string url = f.server.url("/r");
    LogCapture logs;
    auto got = http_request_with_limits(client, std::nullopt, url, 1);
    ASSERT_FALSE(got) << c.name;
    std::string message = c.message;
    message.replace(message.find("{url}"), 5, url);
    EXPECT_EQ(got.error().text(), message) << c.name;
    ASSERT_TRUE(got.error().failure());
    EXPECT_EQ(got.error().failure()->user_message, c.user_text) << c.name;
    EXPECT_EQ(got.error().failure()->status, c.response.status);
    EXPECT_EQ(got.error().failure()->kind, net::RequestFailureKind::HttpStatus);
    EXPECT_TRUE(logs.contains(message)) << c.name;
    EXPECT_EQ(f.server.requests().at(0).method, "GET");
    if (const auto* bucket = client.limiter.as<BucketLimiter>()) {
      // One unit at acquire, and one more only when the response was recorded.
      std::uint64_t charged = bucket->bucket().capacity() - bucket->bucket().available();
      EXPECT_EQ(charged, c.logged_preview ? 2u : 1u) << c.name;
    }
  }
}

TEST(HttpRequestWithLimits, SuccessReturnsTheTextAndRecordsTheReport) {
  Fixture f;
  f.server.enqueue("/empty", TestResponse::json(200, ""));
  f.server.enqueue("/w", TestResponse::json(200, "ok\xff\xe2\x82!").with_header("x-mbx-used-weight-1m", "77"));
  LimitedClient client = f.client(binance_limiter(f.clock, MarketKind::LinearPerps));
  auto empty = http_request_with_limits(client, std::nullopt, f.server.url("/empty"), 1);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
  auto posted = http_request_with_limits(client, "POST", f.server.url("/w"), 1, R"({"type":"meta"})");
  ASSERT_TRUE(posted) << posted.error().text();
  EXPECT_EQ(*posted, "ok\uFFFD\uFFFD!");
  EXPECT_EQ(client.limiter.as<UsedWeightLimiter>()->used(), 77u);
  EXPECT_EQ(f.server.requests().at(1).method, "POST");
  EXPECT_EQ(f.server.requests().at(1).header("Content-Type"), "application/json");
}

TEST(HttpRequestWithLimits, SendFailureUsesTheClientClassification) {
  Fixture f;
  std::string url = f.server.url("/gone");
  f.server.stop();
  LimitedClient client = f.client(okx_limiter(f.clock));
  auto got = http_request_with_limits(client, std::nullopt, url, 1);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().text().starts_with("GET: request failed | error=")) << got.error().text();
  EXPECT_EQ(got.error().failure()->user_message, "Connection failed. Check logs for details.");
  EXPECT_EQ(got.error().failure()->kind, net::RequestFailureKind::Connect);
}

TEST(HttpRequestWithLimits, AWaitedRequestIsSentWithoutAskingAgain) {
  Fixture f;
  f.server.set_handler([](const auto&) { return TestResponse::json(200, "{}"); });
  LimitedClient client = f.client(BucketLimiter(f.clock, 1, 2s, 429));
  ASSERT_TRUE(http_request_with_limits(client, std::nullopt, f.server.url("/a"), 1));  // bucket now empty
  LogCapture logs;
  auto pending = std::async(std::launch::async, [&] {
    return http_request_with_limits(client, std::nullopt, f.server.url("/b"), 1);
  });
  ASSERT_TRUE(f.clock.wait_for_waiters(1));
  EXPECT_EQ(f.server.requests().size(), 1u);
  EXPECT_TRUE(logs.contains("Rate limit hit for: " + f.server.url("/b") + ". Waiting for 2s"));
  f.clock.advance(1500ms);  // the wall clock is now at an even second: still sent, no second acquire
  EXPECT_EQ(pending.wait_for(0s), std::future_status::timeout);
  f.clock.advance(500ms);
  ASSERT_TRUE(pending.get());
  EXPECT_EQ(f.server.requests().size(), 2u);
}

TEST(HttpRequestWithRetries, RetriesTransientFailuresWithBackOff) {
  Fixture f;
  f.server.enqueue("/t", TestResponse::json(500, "a"));
  f.server.enqueue("/t", TestResponse::json(500, "b"));
  f.server.enqueue("/t", TestResponse::json(200, "third"));
  LimitedClient client = f.client(lighter_limiter(f.clock));
  LogCapture logs;
  auto pending = std::async(std::launch::async, [&] {
    return http_request_with_retries(client, f.server.url("/t"), 1, 3);
  });
  for (auto delay : {250ms, 500ms}) {
    // The line is written before the delay starts.
    ASSERT_TRUE(logs.wait_for_text(fmt::format("retrying in {}ms", delay.count())));
    ASSERT_TRUE(f.clock.wait_for_waiters(1));
    EXPECT_EQ(*f.clock.next_deadline() - f.clock.now(), delay);
    f.clock.advance(delay);
  }
  EXPECT_EQ(pending.get(), "third");
  EXPECT_TRUE(logs.contains("Transient public-data request failure for " + f.server.url("/t") +
                            "; retrying in 250ms: GET " + f.server.url("/t") + ": HTTP 500"));
}

TEST(HttpRequestWithRetries, PermanentFailuresAndSingleAttempts) {
  struct Case {
    const char* name;
    TestResponse first;
    std::uint64_t max_attempts;
  } cases[] = {
      {"404", TestResponse::json(404, "{}"), 3},
      {"decode class", TestResponse::json(200, "not gzip").with_header("Content-Encoding", "gzip"), 3},
      {"0 attempts is one", TestResponse::json(503, "{}"), 0},
      {"last attempt", TestResponse::json(429, "{}"), 1},
  };
  for (auto& c : cases) {
    Fixture f;
    f.server.enqueue("/p", c.first);
    f.server.enqueue("/p", TestResponse::json(200, "later"));
    LimitedClient client = f.client(lighter_limiter(f.clock));
    auto got = http_request_with_retries(client, f.server.url("/p"), 1, c.max_attempts);
    EXPECT_FALSE(got) << c.name;
    EXPECT_EQ(f.server.requests().size(), 1u) << c.name;
  }
}

TEST(BodyPreview, CountsCharactersOfTheTrimmedText) {
  std::string exact(199, 'a');
  exact += "\xe2\x82\xac";  // one character, three bytes
  EXPECT_EQ(body_preview(" \n" + exact + "\u3000", 200), exact);
  EXPECT_EQ(body_preview(exact + "b", 200), exact + "...");
  EXPECT_EQ(body_preview("\t\n", 200), "");
}

}  // namespace
}  // namespace qv::market::http
