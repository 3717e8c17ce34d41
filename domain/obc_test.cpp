#include "domain/obc.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"

namespace qv::domain {
namespace {

using market::Exchange;
using market::Price;
using market::Ticker;
using market::TickerInfo;
using Kind = ObcMessage::Kind;

// A sink that records messages and refuses the ones it is told to.
struct Sink {
  std::vector<ObcMessage> got;
  int refuse_next = 0;
  ObcSubscriber::Deliver deliver() {
    return [this](const ObcMessage& m) {
      if (refuse_next > 0) {
        --refuse_next;
        return false;
      }
      got.push_back(m);
      return true;
    };
  }
};

TickerInfo info(const Ticker& t) { return TickerInfo::make(t, 0.01f, 0.001f, std::nullopt); }
constexpr ObcQty kOne = 100'000'000;  // one unit of size

struct ObcTest : ::testing::Test {
  Ticker ticker{"OBC" + std::to_string(counter++) + "USDT", Exchange::BinanceLinear};
  qv::testing::FakeClock clock;
  Sink sink;
  std::shared_ptr<ObcSubscriber> sub = ObcRegistry::instance().subscribe(ticker, sink.deliver());
  ~ObcTest() override { ObcRegistry::instance().unsubscribe(ticker, sub); }
  static inline int counter = 0;
};

TEST(ObcLevels, ConvertsOnlyOnGridValues) {
  auto ok = convert_levels(-2, -3, {{100.01, 1.5}, {0.07, 0.00000001}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ((*ok)[0].first, Price{10'001'000'000'000});
  EXPECT_EQ((*ok)[0].second, static_cast<ObcQty>(150'000'000));
  EXPECT_EQ((*ok)[1].second, static_cast<ObcQty>(1));
  for (const RawLevels& bad : std::vector<RawLevels>{{{100.005, 1}},
                                                     {{100, 0.000000005}},
                                                     {{0, 1}},
                                                     {{100, -1}},
                                                     {{NAN, 1}},
                                                     {{1e30, 1}}}) {
    EXPECT_FALSE(convert_levels(-2, -3, bad).has_value()) << bad[0].first << " " << bad[0].second;
  }
  EXPECT_FALSE(convert_levels(-12, -3, {}).has_value());
  EXPECT_FALSE(convert_levels(8, -3, {}).has_value());
}

TEST(ObcLevels, ApplySide) {
  std::map<Price, ObcQty> bids{{Price{100}, 5}, {Price{90}, 2}};
  std::vector<ObcChange> changes;
  apply_side(bids, Price{90}, false, {{Price{100}, 3}, {Price{80}, 7}, {Price{95}, 0}}, changes);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (ObcChange{0, 2, Price{100}, false}));
  EXPECT_EQ(bids.at(Price{80}), 7);  // below the floor: stored silently
  apply_side(bids, Price{90}, false, {{Price{80}, 9}, {Price{100}, 0}, {Price{70}, 0}}, changes);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1], (ObcChange{2, 0, Price{80}, false}));
  EXPECT_EQ(changes[2], (ObcChange{0, 3, Price{100}, false}));
  EXPECT_FALSE(bids.contains(Price{100}));
  EXPECT_TRUE(bids.contains(Price{70}));  // a zero outside the range stays stored
}

TEST_F(ObcTest, EpochsChangesAndGaps) {
  ObcState state(ticker, clock);
  state.apply_snapshot(info(ticker), {{100.0, 5}, {99.0, 1}}, {{101.0, 2}});
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].kind, Kind::Start);
  EXPECT_EQ(sink.got[0].seq, 0u);
  const std::uint64_t epoch = sink.got[0].epoch;
  EXPECT_EQ(state.book()->bid_floor, Price::from_f64(99.0));

  clock.advance(std::chrono::milliseconds(10));
  state.apply_update(info(ticker), {{100.0, 3}}, {{101.0, 0}});
  ASSERT_EQ(sink.got.size(), 2u);
  EXPECT_EQ(sink.got[1].kind, Kind::Changes);
  EXPECT_EQ(sink.got[1].seq, 1u);
  EXPECT_EQ(sink.got[1].epoch, epoch);
  EXPECT_EQ(sink.got[1].changes,
            (std::vector<ObcChange>{{0, 2 * kOne, Price::from_f64(100.0), false}, {0, 2 * kOne, Price::from_f64(101.0), true}}));

  // A refused Changes: the next publication brings the Gap, then a new Start.
  sink.refuse_next = 1;
  clock.advance(std::chrono::milliseconds(10));
  const std::uint64_t refused_at = clock.unix_millis();
  state.apply_update(info(ticker), {{100.0, 4}}, {});
  clock.advance(std::chrono::milliseconds(10));
  state.apply_update(info(ticker), {{100.0, 6}}, {});
  ASSERT_EQ(sink.got.size(), 4u);
  EXPECT_EQ(sink.got[2].kind, Kind::Gap);
  EXPECT_EQ(sink.got[2].seq, 2u);
  EXPECT_EQ(sink.got[2].ts_ms, refused_at);
  EXPECT_EQ(sink.got[3].kind, Kind::Start);
  EXPECT_GT(sink.got[3].epoch, epoch);

  // Off-grid diff: warning and a Gap.
  qv::testing::LogCapture log;
  state.apply_update(info(ticker), {{100.005, 1}}, {});
  EXPECT_TRUE(log.contains("OBC continuity lost: unsupported quantity/price precision for"));
  EXPECT_FALSE(state.book().has_value());
  ASSERT_EQ(sink.got.size(), 5u);
  EXPECT_EQ(sink.got[4].kind, Kind::Gap);
  EXPECT_EQ(sink.got[4].seq, 1u);
  for (std::size_t i = 1; i < sink.got.size(); ++i) EXPECT_GE(sink.got[i].ts_ms, sink.got[i - 1].ts_ms);
}

TEST_F(ObcTest, SnapshotsThatDoNotEnable) {
  qv::testing::LogCapture log;
  ObcState state(ticker, clock);
  state.apply_snapshot(info(ticker), {{100.005, 1}}, {});
  EXPECT_TRUE(log.contains("OBC disabled until next snapshot: unsupported bid precision for"));
  EXPECT_FALSE(state.book().has_value());
  EXPECT_TRUE(sink.got.empty());

  const Ticker inverse(ticker.as_str(), Exchange::BinanceInverse);
  Sink other;
  auto sub2 = ObcRegistry::instance().subscribe(inverse, other.deliver());
  ObcState inv(inverse, clock);
  inv.apply_snapshot(info(inverse), {{100.0, 1}}, {});
  EXPECT_FALSE(inv.book().has_value());
  EXPECT_TRUE(other.got.empty());
  ObcRegistry::instance().unsubscribe(inverse, sub2);

  const Ticker lonely("NOBODYUSDT", Exchange::BinanceLinear);
  ObcState alone(lonely, clock);
  alone.apply_snapshot(info(lonely), {{100.0, 1}}, {});
  EXPECT_FALSE(alone.book().has_value());
}

TEST_F(ObcTest, DroppingTheStateOffersAFinalGapAndIdsGrow) {
  std::uint64_t first_id = 0;
  {
    ObcState state(ticker, clock);
    first_id = state.stream_id();
    state.apply_snapshot(info(ticker), {{100.0, 1}}, {});
  }
  ASSERT_EQ(sink.got.size(), 2u);
  EXPECT_EQ(sink.got[1].kind, Kind::Gap);
  ObcState next(ticker, clock);
  EXPECT_GT(next.stream_id(), first_id);
  EXPECT_GT(next_obc_id(clock), sink.got[0].epoch);
  // A subscriber bound to no stream follows the next one.
  next.apply_snapshot(info(ticker), {{100.0, 1}}, {});
  EXPECT_EQ(sink.got.back().kind, Kind::Start);
  EXPECT_GT(sink.got.back().epoch, next.stream_id());
}

}  // namespace
}  // namespace qv::domain
