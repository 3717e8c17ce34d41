#include "domain/order_split_query.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace qv::domain {
namespace {

OrderSplitDetection detection(std::uint64_t id, std::uint64_t start, std::uint64_t end, std::uint8_t score,
                              OrderSplitAlgorithm algo, std::uint8_t side, bool completed) {
  OrderSplitDetection d;
  d.id = id;
  d.start_ms = start;
  d.end_ms = end;
  d.score = score;
  d.algorithm = algo;
  d.aggressor_side = side;
  d.completed = completed;
  return d;
}

const std::vector<OrderSplitDetection> kList{
    detection(1, 100, 200, 80, OrderSplitAlgorithm::Twap, 0, false),
    detection(2, 200, 300, 60, OrderSplitAlgorithm::Vwap, 1, true),
    detection(3, 300, 400, 95, OrderSplitAlgorithm::Twap, 1, true),
    detection(4, 401, 500, 99, OrderSplitAlgorithm::Vwap, 0, false),
};

std::vector<std::uint64_t> ids(const OrderSplitQuery& q, std::span<const OrderSplitDetection> list = kList) {
  std::vector<std::uint64_t> out;
  for (const OrderSplitDetection& d : order_split_matches(list, q)) out.push_back(d.id);
  return out;
}

TEST(OrderSplitQuery, Filters) {
  using V = std::vector<std::uint64_t>;
  struct Case {
    OrderSplitQuery query;
    V expected;
  };
  const Case cases[] = {
      {{0, 1000, 58, "all", "all", "all"}, V{1, 2, 3, 4}},
      // Touching ends overlap the window.
      {{200, 300, 58, "all", "all", "all"}, V{1, 2, 3}},
      {{301, 400, 58, "all", "all", "all"}, V{3}},
      {{0, 1000, 95, "all", "all", "all"}, V{3, 4}},
      {{0, 1000, 58, "TWAP", "all", "all"}, V{1, 3}},
      {{0, 1000, 58, "vWaP", "all", "all"}, V{2, 4}},
      {{0, 1000, 58, "twaps", "all", "all"}, V{}},
      {{0, 1000, 58, "ALL", "all", "all"}, V{}},
      {{0, 1000, 58, "all", "buy", "all"}, V{1, 4}},
      {{0, 1000, 58, "all", "sell", "all"}, V{2, 3}},
      {{0, 1000, 58, "all", "Buy", "all"}, V{}},
      {{0, 1000, 58, "all", "all", "confirmed"}, V{1, 4}},
      {{0, 1000, 58, "all", "all", "completed"}, V{2, 3}},
      {{0, 1000, 58, "all", "all", "Completed"}, V{}},
      {{0, 1000, 58, "twap", "sell", "completed"}, V{3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(c.query), c.expected) << c.query.algorithm << " " << c.query.side << " " << c.query.status << " "
                                        << c.query.from_ms << "-" << c.query.to_ms;
  }
  EXPECT_TRUE(ids({0, 1000, 58, "all", "all", "all"}, {}).empty());
}

}  // namespace
}  // namespace qv::domain
