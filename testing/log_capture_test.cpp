#include "testing/log_capture.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using qv::log::Level;

class LogCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { qv::log::set_filter("off"); }
  void TearDown() override { qv::log::set_filter(qv::log::kDefaultFilter); }
};

TEST_F(LogCaptureTest, CapturesFromItsLevelWhateverTheConsoleFilter) {
  qv::testing::LogCapture capture(Level::Info);
  QV_LOG_INFO("storage::chunks", "wrote {} chunks", 3);
  QV_LOG_DEBUG("storage::chunks", "not captured");
  QV_LOG_ERROR("market", "boom");
  auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, "storage::chunks");
  EXPECT_EQ(records[0].level, Level::Info);
  EXPECT_EQ(records[0].text, "wrote 3 chunks");
  EXPECT_EQ(records[1].level, Level::Error);
  EXPECT_TRUE(capture.contains("boom"));
  EXPECT_FALSE(capture.contains("not captured"));
  capture.clear();
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(LogCaptureTest, WaitsForRecordsFromOtherThreads) {
  qv::testing::LogCapture capture;
  std::thread writer([] {
    for (int i = 0; i < 5; ++i) QV_LOG_TRACE("worker", "step {}", i);
  });
  EXPECT_TRUE(capture.wait_for([](const auto& r) { return r.size() == 5; }));
  EXPECT_TRUE(capture.wait_for_text("step 4"));
  writer.join();
  EXPECT_FALSE(capture.wait_for_text("never written", std::chrono::milliseconds(1)));
}

TEST_F(LogCaptureTest, NestedCapturesRestoreThePreviousHook) {
  auto before = qv::log::current_hook();
  {
    qv::testing::LogCapture outer;
    auto outer_hook = qv::log::current_hook();
    {
      qv::testing::LogCapture inner(Level::Error);
      QV_LOG_WARN("x", "to nobody: inner wants errors only");
    }
    EXPECT_EQ(qv::log::current_hook(), outer_hook);
    QV_LOG_WARN("x", "to outer");
    EXPECT_EQ(outer.records().size(), 1u);
  }
  EXPECT_EQ(qv::log::current_hook(), before);
  EXPECT_FALSE(qv::log::enabled("x", Level::Error));
}

}  // namespace
