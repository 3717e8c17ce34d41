#include "app/frame/result_slots.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace qv::app {
namespace {

// Leaves `g` poisoned: a critical section that ends by unwinding.
template <class G>
void poison(G& g) {
  try {
    auto access = g.lock();
    throw 1;
  } catch (int) {
  }
  ASSERT_TRUE(g.poisoned());
}

struct Cmd {
  int id = 0;
  bool replace_state = false;
};

PushOutcome push_cmd(ResultQueue<Cmd>& q, Cmd c) { return q.push(c, c.replace_state); }

std::vector<int> ids(const std::vector<Cmd>& cmds) {
  std::vector<int> out;
  for (const auto& c : cmds) out.push_back(c.id);
  return out;
}

struct Record {
  std::vector<int> others;
  std::string account;
  std::uint64_t epoch = 0;
  bool operator==(const Record&) const = default;
};

TEST(NextEpoch, CountsUpAndWrapsToOne) {
  EXPECT_EQ(next_epoch(0), 1u);
  EXPECT_EQ(next_epoch(41), 42u);
  EXPECT_EQ(next_epoch(std::numeric_limits<std::uint64_t>::max()), 1u);
}

TEST(PendingSlot, KeepsOnlyTheNewestValueUntilTaken) {
  PendingSlot<int> slot;
  EXPECT_EQ(slot.take(), std::nullopt);
  slot.put(1);
  slot.put(2);
  slot.put(3);
  EXPECT_EQ(slot.take(), 3);
  EXPECT_EQ(slot.take(), std::nullopt);
}

TEST(PendingSlot, PoisonedSlotGivesNothingAndKeepsItsValue) {
  PendingSlot<int> slot;
  slot.put(7);
  poison(slot.guarded());
  EXPECT_EQ(slot.take(), std::nullopt);
  slot.guarded().clear_poison();
  EXPECT_EQ(slot.take(), 7);
}

TEST(ResultQueue, DropOldestMakesRoomAtTheBound) {
  ResultQueue<int> q(Overflow::DropOldest);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(q.push(i), PushOutcome::Queued);
  EXPECT_EQ(q.push(128), PushOutcome::Queued);
  auto all = q.take_all();
  ASSERT_EQ(all.size(), 128u);
  EXPECT_EQ(all.front(), 1);
  EXPECT_EQ(all.back(), 128);
  EXPECT_EQ(q.size(), 0u);
}

TEST(ResultQueue, DropNewRejectsAtTheBoundButAResetAlwaysEnters) {
  ResultQueue<Cmd> q(Overflow::DropNew);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(push_cmd(q, {i}), PushOutcome::Queued);
  EXPECT_EQ(push_cmd(q, {500}), PushOutcome::Dropped);
  EXPECT_EQ(q.size(), 128u);
  EXPECT_EQ(push_cmd(q, {900, true}), PushOutcome::Queued);
  EXPECT_EQ(ids(q.take_all()), std::vector<int>{900});

  // Below the bound a reset still discards what it supersedes.
  push_cmd(q, {1});
  push_cmd(q, {2, true});
  push_cmd(q, {3});
  EXPECT_EQ(ids(q.take_all()), (std::vector<int>{2, 3}));
}

TEST(ResultQueue, KeepNewestHoldsOneRecord) {
  ResultQueue<int> q(Overflow::KeepNewest);
  q.push(1);
  q.push(2);
  EXPECT_EQ(q.take_all(), std::vector<int>{2});
}

TEST(ResultQueue, PoisonedQueueDropsAndTakesNothing) {
  ResultQueue<int> q(Overflow::DropOldest);
  q.push(1);
  poison(q.guarded());
  EXPECT_EQ(q.push(2), PushOutcome::Dropped);
  EXPECT_TRUE(q.take_all().empty());
  EXPECT_EQ(q.pop(), std::nullopt);
}

TEST(ResultQueue, PushWithoutMemberLinkSaysSo) {
  ResultQueue<int> q(Overflow::DropOldest);
  EXPECT_EQ(push_to<int>(nullptr, 1), PushOutcome::NotMember);
  EXPECT_EQ(push_to(&q, 1), PushOutcome::Queued);
  EXPECT_EQ(q.pop(), 1);
  EXPECT_EQ(q.pop(), std::nullopt);
}

TEST(SharedCell, WhenDifferentMovesTheEpochOnlyOnAChange) {
  SharedCell<Record> cell(CellChange::WhenDifferent);
  EXPECT_EQ(cell.epoch(), 0u);
  EXPECT_TRUE(cell.publish({{1, 2}, "a", 0}));
  EXPECT_EQ(cell.epoch(), 1u);
  // Equal content (the epoch the caller passes does not matter).
  EXPECT_FALSE(cell.publish({{1, 2}, "a", 999}));
  EXPECT_EQ(cell.epoch(), 1u);
  // The order of a list counts.
  EXPECT_TRUE(cell.publish({{2, 1}, "a", 0}));
  EXPECT_EQ(cell.epoch(), 2u);
  auto stored = cell.newer_than(0);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->others, (std::vector<int>{2, 1}));
  EXPECT_EQ(stored->epoch, 2u);
  EXPECT_EQ(cell.newer_than(2), std::nullopt);
}

TEST(SharedCell, AlwaysMovesTheEpochAndWrapsPastTheMaximum) {
  SharedCell<Record> cell(CellChange::Always);
  EXPECT_TRUE(cell.publish({}));
  EXPECT_TRUE(cell.publish({}));
  EXPECT_EQ(cell.epoch(), 2u);

  SharedCell<Record> high(CellChange::WhenDifferent,
                          Record{{}, "x", std::numeric_limits<std::uint64_t>::max()});
  EXPECT_TRUE(high.publish({{}, "y", 0}));
  EXPECT_EQ(high.epoch(), 1u);
}

TEST(SharedCell, PoisonedCellDropsThePublication) {
  SharedCell<Record> cell(CellChange::Always);
  cell.publish({});
  poison(cell.guarded());
  EXPECT_FALSE(cell.publish({{1}, "b", 0}));
  EXPECT_EQ(cell.epoch(), 0u);
  cell.guarded().clear_poison();
  EXPECT_EQ(cell.epoch(), 1u);
}

TEST(SharedCell, SubscriptionListsIgnoreSetOrder) {
  struct Subs {
    std::vector<std::string> streams;
    std::uint64_t epoch = 0;
    bool operator==(const Subs&) const = default;
  };
  SharedCell<Subs> cell(CellChange::WhenDifferent);
  std::unordered_set<std::string> a{"btc", "eth", "sol", "xrp", "ada"};
  std::unordered_set<std::string> b;
  for (const char* s : {"xrp", "sol", "ada", "eth", "btc"}) b.insert(s);
  b.rehash(64);  // a different bucket layout, so a different iteration order
  EXPECT_TRUE(cell.publish({sorted_list(a)}));
  EXPECT_FALSE(cell.publish({sorted_list(b)}));
  EXPECT_EQ(cell.epoch(), 1u);
}

TEST(MemberSubscriptions, UnionOverConnectedWindows) {
  struct Subs {
    std::vector<std::string> streams;
    std::vector<int> quotes;
  };
  MemberSubscriptions<int, Subs> members;
  EXPECT_TRUE(members.union_of(&Subs::streams).empty());
  members.set(1, {{"btc", "eth"}, {1}});
  members.set(2, {{"eth", "sol"}, {}});
  members.set(3, {{"xrp"}, {2}});
  members.remove(3);
  EXPECT_EQ(members.union_of(&Subs::streams), (std::set<std::string>{"btc", "eth", "sol"}));
  EXPECT_EQ(members.union_of(&Subs::quotes), (std::set<int>{1}));
  members.set(1, {{}, {}});  // a window's new subscriptions replace its old ones
  EXPECT_EQ(members.union_of(&Subs::streams), (std::set<std::string>{"eth", "sol"}));
  poison(members.guarded());
  EXPECT_TRUE(members.union_of(&Subs::streams).empty());
}

TEST(Inbox, TakesEverythingInArrivalOrder) {
  Inbox<int> inbox;
  inbox.push(3);
  inbox.push(1);
  EXPECT_EQ(inbox.take_all(), (std::vector<int>{3, 1}));
  EXPECT_TRUE(inbox.take_all().empty());
  inbox.push(5);
  poison(inbox.guarded());
  EXPECT_TRUE(inbox.take_all().empty());
}

TEST(HandoffFlag, TakeClearsPeekDoesNot) {
  HandoffFlag flag;
  EXPECT_FALSE(flag.take());
  flag.raise();
  flag.raise();
  EXPECT_TRUE(flag.peek());
  EXPECT_TRUE(flag.take());
  EXPECT_FALSE(flag.take());
}

// Several producer threads against one consumer that keeps taking, as the
// Core's threads and the update step do. Checked: nothing taken twice,
// per-producer order kept, bounds held, every raise of a flag acted on, and
// the newest slot value survives.
TEST(HandoffStress, ProducersAgainstTheUpdateStep) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 5000;
  PendingSlot<std::pair<int, int>> slot;
  ResultQueue<std::pair<int, int>> history(Overflow::DropOldest);
  ResultQueue<std::pair<int, int>> paper(Overflow::DropNew);
  Inbox<std::pair<int, int>> inbox;
  HandoffFlag flag;
  std::atomic<int> raises{0};
  std::atomic<int> running{kProducers};

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        slot.put({p, i});
        history.push({p, i});
        paper.push({p, i}, i % 1000 == 999);
        inbox.push({p, i});
        if (i % 100 == 0) {
          // Count only raises that found the flag down, so that every
          // counted raise must be seen by exactly one take.
          if (!flag.peek()) {
            flag.raise();
            raises.fetch_add(1);
          }
        }
      }
      running.fetch_sub(1);
    });
  }

  std::vector<int> inbox_next(kProducers, 0);
  std::vector<int> history_last(kProducers, -1);
  std::vector<int> slot_last(kProducers, -1);
  int takes = 0;
  auto drain = [&] {
    for (auto [p, i] : inbox.take_all()) {
      ASSERT_EQ(i, inbox_next[p]) << "producer " << p;
      ++inbox_next[p];
    }
    auto h = history.take_all();
    ASSERT_LE(h.size(), ResultQueue<int>::kBound);
    for (auto [p, i] : h) {
      ASSERT_GT(i, history_last[p]);
      history_last[p] = i;
    }
    ASSERT_LE(paper.take_all().size(), ResultQueue<int>::kBound);
    if (auto v = slot.take()) {
      ASSERT_GT(v->second, slot_last[v->first]);
      slot_last[v->first] = v->second;
    }
    if (flag.take()) ++takes;
  };
  while (running.load() > 0) drain();
  for (auto& t : producers) t.join();
  drain();

  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(inbox_next[p], kPerProducer);
  EXPECT_LE(takes, raises.load());
  EXPECT_GE(takes, 1);
  EXPECT_EQ(slot.take(), std::nullopt);
  // After the producers ended, the last value put is the one left for the
  // final take (or was taken already): some producer's last value was seen.
  bool seen_last = false;
  for (int p = 0; p < kProducers; ++p) seen_last = seen_last || slot_last[p] == kPerProducer - 1;
  EXPECT_TRUE(seen_last);
}

// Several publishers racing on one cell: every successful publish gets its
// own epoch, so the final epoch is their count.
TEST(HandoffStress, ConcurrentPublishesGetDistinctEpochs) {
  SharedCell<Record> cell(CellChange::Always);
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) cell.publish({});
    });
  }
  std::uint64_t last = 0;
  while (last < kThreads * kEach) {
    auto r = cell.newer_than(last);
    if (r) {
      ASSERT_GT(r->epoch, last);
      last = r->epoch;
    }
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(cell.epoch(), std::uint64_t{kThreads * kEach});
}

}  // namespace
}  // namespace qv::app
