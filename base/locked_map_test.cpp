#include "base/locked_map.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>
#include <vector>

namespace qv {
namespace {

constexpr HashKeys kReferenceKeys{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};  // bytes 00..0f

TEST(SipHasherTest, ReferenceValuesInAnyPieces) {
  std::vector<unsigned char> message(15);
  for (unsigned i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i);

  EXPECT_EQ(SipHasher(kReferenceKeys).finish(), 0x726fdb47dd0e0e31ULL);  // empty message
  for (std::size_t split : {0u, 1u, 7u, 8u, 9u, 15u}) {
    SipHasher h(kReferenceKeys);
    h.write(message.data(), split);
    h.write(message.data() + split, message.size() - split);
    EXPECT_EQ(h.finish(), 0xa129ca6149be45e5ULL) << "split at " << split;
  }
}

TEST(KeyedHashTest, TextBoundariesCountAndKeysDecide) {
  const KeyedHash<std::pair<std::string, std::string>> pairs{kReferenceKeys};
  EXPECT_EQ(pairs({"ab", "c"}), pairs({"ab", "c"}));
  EXPECT_NE(pairs({"ab", "c"}), pairs({"a", "bc"}));

  const KeyedHash<std::string> a{HashKeys::fresh()};
  const KeyedHash<std::string> b{HashKeys::fresh()};
  EXPECT_NE(a("BTCUSDT"), b("BTCUSDT")) << "two maps drew the same keys";
}

struct FirstTag;
struct SecondTag;

TEST(EmptyLockedMapTest, OneEmptyMapPerTagEvenUnderConcurrentFirstUse) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<LockedMap<std::string, int>*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      auto& map = empty_locked_map<FirstTag, std::string, int>();
      map.lock()->emplace("t" + std::to_string(i), i);
      seen[i] = &map;
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(seen[0]->lock()->size(), static_cast<std::size_t>(kThreads)) << "an insert went to a second map";
  auto& other = empty_locked_map<SecondTag, std::string, int>();
  EXPECT_NE(static_cast<void*>(&other), static_cast<void*>(seen[0]));
  EXPECT_TRUE(other.lock()->empty());
}

}  // namespace
}  // namespace qv
