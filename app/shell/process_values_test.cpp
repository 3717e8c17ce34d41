#include "app/shell/process_values.hpp"

#include <gtest/gtest.h>

#include "net/http/http_client.hpp"
#include "platform/scoped_env.hpp"
#include "testing/http_server.hpp"

namespace qv::app {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiBInKiB = std::uint64_t{1} << 20;

TEST(ProcessValuesTest, FootprintResourcesFromTheMachine) {
  struct Case {
    std::optional<unsigned> cores;
    std::optional<std::uint64_t> memory_kib;
    FootprintResources expected;
  };
  for (const Case& c : {
           Case{4, 16 * kGiBInKiB, {3, 3, 512 * kMiB}},
           Case{1, 16 * kGiBInKiB, {1, 1, 512 * kMiB}},
           Case{64, 2 * kGiBInKiB, {4, 4, 64 * kMiB}},
           Case{16, std::nullopt, {2, 2, 128 * kMiB}},
           Case{16, 0, {2, 2, 128 * kMiB}},
           Case{std::nullopt, 16 * kGiBInKiB, {1, 1, 512 * kMiB}},
           Case{32, 100 * kGiBInKiB, {8, 4, 512 * kMiB}},
           Case{8, 256 * 1024, {1, 1, 64 * kMiB}},  // 256 MiB: below 512 MiB counts one
           Case{8, 4 * kGiBInKiB, {7, 4, 128 * kMiB}},
           Case{8, UINT64_MAX, {7, 4, 512 * kMiB}},
       }) {
    EXPECT_EQ(compute_footprint_resources(c.cores, c.memory_kib), c.expected)
        << c.cores.value_or(0) << " cores, " << c.memory_kib.value_or(0) << " KiB";
  }
  EXPECT_EQ(footprint_resources_line(4, 16 * kGiBInKiB, {3, 3, 512 * kMiB}),
            "footprint resources: cores=4 memory_bytes=Some(17179869184) workers=3 decode_slots=3 cache_mib=512");
  EXPECT_EQ(footprint_resources_line(std::nullopt, std::nullopt, {1, 1, 128 * kMiB}),
            "footprint resources: cores=2 memory_bytes=None workers=1 decode_slots=1 cache_mib=128");
}

TEST(ProcessValuesTest, AlphaMultiplyTable) {
  const auto& t = alpha_multiply_table();
  EXPECT_EQ(t[0 * 256 + 255], 0);
  EXPECT_EQ(t[255 * 256 + 255], 255);
  EXPECT_EQ(t[255 * 256 + 77], 77);
  EXPECT_EQ(t[128 * 256 + 255], 128);
  EXPECT_EQ(t[128 * 256 + 128], 64);  // 64.25 rounds down
  EXPECT_EQ(t[1 * 256 + 128], 1);     // 0.502 rounds up
}

}  // namespace
}  // namespace qv::app

namespace qv::app {
namespace {

TEST(ProcessValuesTest, TickHourClientsIgnoreEnvironmentProxies) {
  testing::HttpServer server;
  server.set_handler([](const testing::HttpRequest&) { return testing::HttpResponse::text(200, "hour"); });
  platform::ScopedEnv proxy("http_proxy", "http://127.0.0.1:1");  // nothing listens there
  platform::ScopedEnv no_proxy("no_proxy", std::nullopt);
  for (const auto& client : {direct_tick_hour_http_client(), tick_hour_http_client()}) {
    auto answer = client->send({.url = server.url("/hour")});
    ASSERT_TRUE(answer.head.has_value()) << "went through the (dead) environment proxy";
    EXPECT_EQ(answer.body, "hour");
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace qv::app
