#include "base/panic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(Panic, CarriesMessageLocationAndText) {
  try {
    qv::panicf("bad value {}", 42);
    FAIL() << "panicf returned";
  } catch (const qv::Panic& p) {
    EXPECT_EQ(p.message(), "bad value 42");
    EXPECT_NE(p.location().find("panic_test.cpp:"), std::string::npos);
    EXPECT_EQ(p.text().rfind("bad value 42 at ", 0), 0u);
  }
}

TEST(Panic, IsNotAStdException) {
  bool caught_as_panic = false;
  try {
    try {
      qv::panic("x");
    } catch (const std::exception&) {
      FAIL() << "a panic must not be caught as std::exception";
    }
  } catch (const qv::Panic&) {
    caught_as_panic = true;
  }
  EXPECT_TRUE(caught_as_panic);
}

TEST(Panic, GuardEndsOnlyTheThreadAndReportsOnce) {
  std::vector<std::string> reports;
  qv::set_panic_hook([&](const qv::PanicReport& r) {
    reports.push_back(std::string(r.context) + "|" + r.panic.message());
  });
  bool ok = true;
  std::thread t([&] { ok = qv::run_guarded("worker", [] { qv::panic("boom"); }); });
  t.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(qv::run_guarded("fine", [] {}));
  EXPECT_FALSE(qv::run_guarded("exc", [] { throw std::runtime_error("oops"); }));
  qv::set_panic_hook(nullptr);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "worker|boom");
  EXPECT_EQ(reports[1], "exc|uncaught exception: oops");
}

}  // namespace
