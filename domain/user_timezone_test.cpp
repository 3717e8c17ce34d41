#include "domain/user_timezone.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv::domain {
namespace {

TEST(UserTimezone, ReadsNamesAndOffsets) {
  struct Case {
    const char* text;
    UserTimezone expected;
  };
  const Case cases[] = {
      {"UTC", UserTimezone::utc()},
      {"utc", UserTimezone::utc()},
      {"GMT", UserTimezone::utc()},
      {"Local", UserTimezone::local()},
      {"LOCAL", UserTimezone::local()},
      {"london", UserTimezone::fixed(0)},
      {"UTC+0", UserTimezone::fixed(0)},
      {"GMT+00:00", UserTimezone::fixed(0)},
      {"Z", UserTimezone::fixed(0)},
      {"0", UserTimezone::fixed(0)},
      {" utc", UserTimezone::fixed(0)},
      {"Asia/Shanghai", UserTimezone::fixed(28800)},
      {"UTC+8", UserTimezone::fixed(28800)},
      {"utc +8", UserTimezone::fixed(28800)},
      {"+08:00", UserTimezone::fixed(28800)},
      {"+0800", UserTimezone::fixed(28800)},
      {"香港", UserTimezone::fixed(28800)},
      {"HONG\u212AONG", UserTimezone::fixed(28800)},  // Kelvin sign lower-cases to k
      {"UTC-03:30", UserTimezone::fixed(-12600)},
      {"+-5", UserTimezone::fixed(-18000)},
      {"+0530", UserTimezone::fixed(19800)},
      {"东京", UserTimezone::fixed(32400)},
      {"America/New_York", UserTimezone::fixed(-18000)},
      {"pacific/honolulu", UserTimezone::fixed(-36000)},
      {"UTC+24", UserTimezone::fixed(86400)},
      {"UTC-24:00", UserTimezone::fixed(-86400)},
  };
  for (const auto& c : cases) {
    auto tz = UserTimezone::from_text(c.text);
    ASSERT_TRUE(tz.has_value()) << c.text;
    EXPECT_EQ(*tz, c.expected) << c.text;
  }
}

TEST(UserTimezone, RefusesMalformedAndOutOfRangeOffsets) {
  for (const char* text : {"UTC+5:", "UTC+:30", "8", "UTC+8:30:00", "+530", "UTC+24:01", "-25",
                           "+99999999", "+2147483648", "+99999999999999999999", "mars", "+", "+-+5", "+--5", "+++5", "UTC+ 8a"}) {
    auto tz = UserTimezone::from_text(text);
    ASSERT_FALSE(tz.has_value()) << text;
    EXPECT_EQ(tz.error(), "Invalid UserTimezone");
  }
}

TEST(UserTimezone, WritesAndReadsBack) {
  const std::pair<UserTimezone, const char*> cases[] = {
      {UserTimezone::utc(), "UTC"},
      {UserTimezone::local(), "Local"},
      {UserTimezone::fixed(28800), "Asia/Shanghai"},
      {UserTimezone::fixed(0), "UTC+00:00"},
      {UserTimezone::fixed(-18000), "UTC-05:00"},
      {UserTimezone::fixed(19800), "UTC+05:30"},
      {UserTimezone::fixed(-1800), "UTC-00:30"},
      {UserTimezone::fixed(32400), "UTC+09:00"},
      {UserTimezone::fixed(-12600), "UTC-03:30"},
  };
  for (auto [tz, text] : cases) {
    EXPECT_EQ(tz.to_text(), text);
    EXPECT_EQ(UserTimezone::from_text(text).value(), tz) << text;
    EXPECT_EQ(json::write(tz), std::string("\"") + text + "\"");
    EXPECT_EQ(json::read<UserTimezone>(json::write(tz)).value(), tz);
  }
}

TEST(UserTimezone, JsonReaderErrors) {
  auto bad = json::read<UserTimezone>("\"nowhere\"");
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().to_string().find("Invalid UserTimezone"), std::string::npos);
  auto number = json::read<UserTimezone>("8");
  ASSERT_FALSE(number.has_value());
  EXPECT_NE(number.error().to_string().find("invalid type"), std::string::npos);
}

TEST(UserTimezone, OffsetAtAnInstant) {
  EXPECT_EQ(UserTimezone::utc().offset_at(0), 0);
  EXPECT_EQ(UserTimezone::fixed(-18000).offset_at(1'700'000'000'000), -18000);
  // Local is whatever the machine's zone says at that instant.
  const std::int64_t local = UserTimezone::local().offset_at(1'700'000'000'000);
  EXPECT_LE(std::llabs(local), 14 * 3600);
}

}  // namespace
}  // namespace qv::domain
