#include "app/shell/logging.hpp"

#include <gtest/gtest.h>

#include "platform/error_log.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

class LoggingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    log::set_hook(previous);
    log::set_filter(log::kDefaultFilter);
  }
  void install(bool enabled) {
    previous = log::exchange_hook(std::make_shared<AppLogger>(error_log, enabled));
  }

  testing::TempDir dir;
  testing::FakeClock clock;
  platform::ErrorLog error_log{dir.path() / "error.log", clock};
  std::shared_ptr<log::RecordHook> previous;
};

TEST_F(LoggingTest, ForwardsErrorsWarningsAndBookInfoWhateverTheConsoleSays) {
  log::set_filter("off");
  install(true);
  QV_LOG_WARN("market::ws", "reconnecting {}", 3);
  QV_LOG_ERROR("storage", "chunk {} unreadable", 7);
  QV_LOG_INFO("book_transport", "gap of {} updates", 12);
  QV_LOG_INFO("book_audit", "ok");
  QV_LOG_INFO("book_transport::x", "not exactly the target");
  QV_LOG_DEBUG("book_audit", "never");
  QV_LOG_ERROR("error_log", "[DEPTH] already written");
  QV_LOG_INFO("market", "plain info");
  const std::string text = testing::file_text(dir.path() / "error.log");
  EXPECT_NE(text.find("] [WARN] market::ws: reconnecting 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] [ERROR] storage: chunk 7 unreadable\n"), std::string::npos);
  EXPECT_NE(text.find("] [INFO] book_transport: gap of 12 updates\n"), std::string::npos);
  EXPECT_NE(text.find("] [INFO] book_audit: ok\n"), std::string::npos);
  for (const char* absent : {"not exactly", "never", "already written", "plain info"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST_F(LoggingTest, NothingIsForwardedWhenTheErrorLogIsOff) {
  install(false);
  QV_LOG_ERROR("storage", "lost");
  QV_LOG_INFO("book_audit", "lost too");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "error.log"));
  EXPECT_FALSE(log::enabled("book_audit", log::Level::Info)) << "the default filter alone decides";
}

}  // namespace
}  // namespace qv::app
