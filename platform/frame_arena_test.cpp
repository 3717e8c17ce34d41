#include "platform/frame_arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {
namespace {

struct Tracked {
  std::vector<int>* log;
  int id;
  std::string payload = std::string(100, 'x');  // owns heap memory: leaks show
  ~Tracked() { log->push_back(id); }
};

struct alignas(64) Wide {
  unsigned char bytes[64];
};

TEST(FrameArena, ResetDestroysNewestFirstAndStartsOver) {
  std::vector<int> log;
  FrameArena arena;
  for (int round = 0; round < 2; ++round) {
    log.clear();
    // More than the first block holds.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(arena.make<Tracked>(&log, i)->id, i);
    EXPECT_EQ(arena.size(), 500u);
    EXPECT_TRUE(log.empty());
    arena.reset();
    EXPECT_EQ(arena.size(), 0u);
    ASSERT_EQ(log.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(log[i], 499 - i);
  }
}

TEST(FrameArena, KeepsAlignmentAndDestroysOnItsOwnEnd) {
  std::vector<int> log;
  {
    FrameArena arena;
    for (int i = 0; i < 10; ++i) {
      arena.make<char>('c');
      auto* w = arena.make<Wide>();
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
    }
    arena.make<Tracked>(&log, 7);
  }
  EXPECT_EQ(log, std::vector<int>{7});
}

struct Spawner {
  FrameArena* arena;
  std::vector<int>* log;
  ~Spawner() { arena->make<Tracked>(log, 42); }
};

TEST(FrameArena, RecordsMadeWhileResettingAreDestroyedToo) {
  std::vector<int> log;
  FrameArena arena;
  arena.make<Spawner>(&arena, &log);
  arena.reset();
  EXPECT_EQ(log, std::vector<int>{42});
  EXPECT_EQ(arena.size(), 0u);
}

}  // namespace
}  // namespace qv::platform
