#include "protocol/feed_enums.hpp"

#include <gtest/gtest.h>

#include "testing/enum_texts.hpp"

namespace qv::protocol {
namespace {

TEST(FeedEnums, Texts) {
  testing::expect_enum_texts<ServerPipe>({"Feed", "Market"});
  testing::expect_enum_texts<CurrentDataSource>({"collector", "exchange"});
  testing::expect_fails<ServerPipe>(R"("feed")", "unknown variant `feed`, expected `Feed` or `Market`");
}

}  // namespace
}  // namespace qv::protocol
