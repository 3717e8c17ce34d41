#include "base/guarded.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/panic.hpp"

namespace {

TEST(Guarded, PanicInsideTheCriticalSectionPoisons) {
  qv::Guarded<std::vector<int>> values(std::vector<int>{1, 2});
  qv::set_panic_hook([](const qv::PanicReport&) {});  // keep the test output quiet
  std::thread worker([&] {
    qv::run_guarded("worker", [&] {
      auto v = values.lock();
      v->push_back(3);
      qv::panic("half-way through");
    });
  });
  worker.join();
  qv::set_panic_hook(nullptr);

  EXPECT_TRUE(values.poisoned());
  {
    auto v = values.lock();  // still usable: the caller decides
    EXPECT_TRUE(v.poisoned());
    EXPECT_EQ(*v, (std::vector<int>{1, 2, 3}));
    v->pop_back();
  }
  values.clear_poison();
  EXPECT_FALSE(values.poisoned());
}

TEST(Guarded, OnlyUnwindingThroughTheSectionPoisons) {
  qv::Guarded<int> value(0);
  // An exception caught inside the section does not leave it.
  {
    auto v = value.lock();
    try {
      qv::panic("handled");
    } catch (const qv::Panic&) {
      *v = 1;
    }
  }
  EXPECT_FALSE(value.poisoned());

  // A section that starts and ends normally while another exception unwinds
  // (here: in a destructor) is not the one that failed.
  struct LocksOnDestruction {
    qv::Guarded<int>& g;
    ~LocksOnDestruction() { *g.lock() += 1; }
  };
  try {
    LocksOnDestruction guard{value};
    qv::panic("elsewhere");
  } catch (const qv::Panic&) {
  }
  EXPECT_FALSE(value.poisoned());
  EXPECT_EQ(*value.lock(), 2);
}

TEST(Guarded, SerialisesAccess) {
  qv::Guarded<long> counter(0L);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) ++*counter.lock();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(*counter.lock(), 40000);
}

}  // namespace
