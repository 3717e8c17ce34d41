#include "market/price.hpp"

#include "base/json/json.hpp"
#include "testing/panic_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::market {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

using qv::testing::panic_text;

TEST(Power10, PriceStep) {
  EXPECT_EQ(Power10{-11}.to_price_step().units, 1);
  EXPECT_EQ(Power10{-2}.to_price_step().units, 1000000000);
  EXPECT_EQ(Power10{0}.to_price_step().units, 100000000000);
  EXPECT_EQ(Power10{7}.to_price_step().units, 1000000000000000000);
  EXPECT_EQ(panic_text([] { Power10{8}.to_price_step(); }), "Power10 to PriceStep overflowed");
  EXPECT_EQ(panic_text([] { Power10{-12}.to_price_step(); }), "invalid Power10 to PriceStep exponent");
}

TEST(Power10, FromDecimal) {
  struct Case {
    double v;
    int min, max, want;
  };
  const Case cases[] = {
      {0.01, -11, 2, -2}, {0.00000000000001, -11, 2, -11}, {500, -11, 2, 2}, {0, -11, 2, 0},
      {-1, -11, 2, 0},    {NAN, -11, 2, 0},                {0.05, -11, 2, -1}, {0.003, -11, 2, -3},
      {1e-9, -6, 8, -6},  {1e9, -4, 6, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(Power10::from_decimal(c.v, c.min, c.max).power, c.want) << c.v;
  using TickCodec = json::Power10Within<-11, 2>;
  EXPECT_EQ(json::write<TickCodec>(Power10{-2}), "0.01");
}

TEST(Price, ToString) {
  const Price p = Price::from_f64(123.456);
  EXPECT_EQ(p.units, 12345600000000);
  struct Case {
    Price price;
    int power;
    std::string_view want;
  };
  const Case cases[] = {
      {p, -2, "123.46"},
      {p, 0, "123"},
      {p, 1, "120"},
      {Price::from_f64(-0.004), -2, "0.00"},
      {Price::from_f64(-0.005), -2, "-0.01"},
      {Price::from_f64(0.5), -4, "0.5000"},
      {Price{1}, -11, "0.00000000001"},
      {Price{kMax}, -11, "92233720.36854775807"},
      {Price{kMin}, -11, "-92233720.36854775808"},
      {Price{kMax}, 7, "90000000"},
      // Rounding saturates to the range end, which is then written cut to the
      // decimals.
      {Price{kMin}, -2, "-92233720.36"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.price.to_string(Power10{static_cast<std::int8_t>(c.power)}), c.want) << c.want;
  }
  EXPECT_EQ(panic_text([&] { p.to_string(Power10{-12}); }), "Price::to_string unit overflow");
  EXPECT_EQ(panic_text([&] { p.to_string(Power10{8}); }), "Price::to_string unit overflow");
}

TEST(Price, RoundToMinTickSaturates) {
  struct Case {
    std::int64_t units;
    int power;
    std::int64_t want;
  };
  const Case cases[] = {
      {kMax, -11, kMax},
      {kMin, -11, kMin},
      {15, -10, 20},
      {-15, -10, -20},
      {14, -10, 10},
      {-14, -10, -10},
      {5, -10, 10},
      {-5, -10, -10},
      {kMax, -10, kMax},
      {kMin, -10, kMin},
      {500000000000000000, 7, 1000000000000000000},
      {-500000000000000000, 7, -1000000000000000000},
      {kMax, 7, 9000000000000000000},
      {123456789, -4, 120000000},
      {125000000, -4, 130000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Price{c.units}.round_to_min_tick(Power10{static_cast<std::int8_t>(c.power)}).units, c.want)
        << c.units << " at " << c.power;
  }
  EXPECT_EQ(Price::round_to_step(-77, 1), -77);
  EXPECT_EQ(Price::round_to_step(kMin, 3), kMin);
  EXPECT_EQ(panic_text([] { Price{1}.round_to_min_tick(Power10{-12}); }), "ATOMIC_SCALE must be >= -min_tick.power");
  EXPECT_EQ(panic_text([] { Price{1}.round_to_min_tick(Power10{8}); }), "min_tick_units overflowed");
  EXPECT_NE(panic_text([] { Price::round_to_step(1, 0); }), "no panic");
}

TEST(Price, AlignToMultiple) {
  struct Case {
    std::int64_t v;
    std::int64_t step;
    std::int64_t down, up;
  };
  const Case cases[] = {
      {-15, 10, -20, -10}, {15, 10, 10, 20},   {20, 10, 20, 20},          {-20, 10, -20, -20},
      {7, 0, 7, 7},        {7, 1, 7, 7},       {kMax, 10, kMax - 7, kMax - 7}, {kMin, 10, kMin, kMin + 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(align_to_multiple(c.v, true, c.step), c.down) << c.v;
    EXPECT_EQ(align_to_multiple(c.v, false, c.step), c.up) << c.v;
  }
}

TEST(Price, ExactString) {
  struct Case {
    std::int64_t units;
    std::string_view want;
  };
  const Case cases[] = {
      {0, "0"},
      {100000000000, "1"},
      {50000000000, "0.5"},
      {150000000000, "1.5"},
      {123456789, "0.00123456789"},
      {-1, "-0.00000000001"},
      {kMax, "92233720.36854775807"},
      {kMin, "-92233720.36854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Price{c.units}.to_exact_string(), c.want);
}

TEST(Price, FloatConversions) {
  EXPECT_EQ(Price::from_f64(NAN).units, 0);
  EXPECT_EQ(Price::from_f64(1e300).units, kMax);
  EXPECT_EQ(Price::from_f64(-1e300).units, kMin);
  EXPECT_EQ(Price::from_f64(-2.5).units, -250000000000);
  EXPECT_EQ(Qty::from_f64(1.5).units, 150000000);
  EXPECT_DOUBLE_EQ(Qty{150000000}.to_f64(), 1.5);
}

TEST(Qty, CheckedAndSaturating) {
  EXPECT_EQ(panic_text([] { Qty::max().checked_add(Qty{1}); }), "Qty add overflowed");
  EXPECT_EQ(panic_text([] { Qty{kMin}.checked_sub(Qty{1}); }), "Qty sub overflowed");
  EXPECT_EQ(panic_text([] {
              Qty q = Qty::max();
              q.add_assign(Qty{1});
            }),
            "Qty add_assign overflowed");
  EXPECT_EQ(Qty::max().saturating_add(Qty{1}), Qty::max());
  EXPECT_EQ(Qty{kMin}.saturating_add(Qty{-1}), Qty{kMin});
  EXPECT_EQ(Qty{2}.checked_add(Qty{3}), Qty{5});
}

TEST(Qty, Json) {
  EXPECT_EQ(json::write(Qty{150000000}), R"({"units":150000000})");
  EXPECT_EQ(json::read<Qty>(R"({"units": -7})"), Qty{-7});
  EXPECT_EQ(json::read<Qty>("{}").error().message, "missing field `units`");
}

}  // namespace
}  // namespace qv::market
