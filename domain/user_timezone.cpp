#include "domain/user_timezone.hpp"

#include <vector>
#include <chrono>
#include <cstdlib>
#include <utility>

#include <date/tz.h>
#include <fmt/format.h>

#include "base/numbers.hpp"
#include "base/text.hpp"

namespace qv::domain {
namespace {

constexpr std::int32_t kShanghai = 28800;

struct NamedZone {
  std::string_view name;
  UserTimezone zone;
};

// Named places map to constant offsets: no daylight saving is applied.
const auto& named_zones() {
  using Z = UserTimezone;
  static const std::vector<NamedZone> table{
      {"utc", Z::utc()}, {"gmt", Z::utc()}, {"local", Z::local()},
      {"london", Z::fixed(0)}, {"伦敦", Z::fixed(0)}, {"europe/london", Z::fixed(0)},
      {"berlin", Z::fixed(3600)}, {"柏林", Z::fixed(3600)}, {"europe/berlin", Z::fixed(3600)},
      {"johannesburg", Z::fixed(7200)}, {"约翰内斯堡", Z::fixed(7200)}, {"africa/johannesburg", Z::fixed(7200)},
      {"moscow", Z::fixed(10800)}, {"莫斯科", Z::fixed(10800)}, {"europe/moscow", Z::fixed(10800)},
      {"dubai", Z::fixed(14400)}, {"迪拜", Z::fixed(14400)}, {"asia/dubai", Z::fixed(14400)},
      {"cst", Z::fixed(kShanghai)}, {"beijing", Z::fixed(kShanghai)}, {"shanghai", Z::fixed(kShanghai)},
      {"hongkong", Z::fixed(kShanghai)}, {"北京", Z::fixed(kShanghai)}, {"上海", Z::fixed(kShanghai)},
      {"香港", Z::fixed(kShanghai)}, {"新加坡", Z::fixed(kShanghai)}, {"asia/shanghai", Z::fixed(kShanghai)},
      {"asia/hong_kong", Z::fixed(kShanghai)}, {"asia/singapore", Z::fixed(kShanghai)},
      {"rurar", Z::fixed(32400)}, {"seoul", Z::fixed(32400)}, {"东京", Z::fixed(32400)},
      {"首尔", Z::fixed(32400)}, {"asia/rurar", Z::fixed(32400)}, {"asia/seoul", Z::fixed(32400)},
      {"sydney", Z::fixed(36000)}, {"悉尼", Z::fixed(36000)}, {"australia/sydney", Z::fixed(36000)},
      {"auckland", Z::fixed(43200)}, {"奥克兰", Z::fixed(43200)}, {"pacific/auckland", Z::fixed(43200)},
      {"saopaulo", Z::fixed(-10800)}, {"圣保罗", Z::fixed(-10800)}, {"america/sao_paulo", Z::fixed(-10800)},
      {"est", Z::fixed(-18000)}, {"newyork", Z::fixed(-18000)}, {"纽约", Z::fixed(-18000)},
      {"america/new_york", Z::fixed(-18000)},
      {"chicago", Z::fixed(-21600)}, {"芝加哥", Z::fixed(-21600)}, {"america/chicago", Z::fixed(-21600)},
      {"denver", Z::fixed(-25200)}, {"丹佛", Z::fixed(-25200)}, {"america/denver", Z::fixed(-25200)},
      {"pst", Z::fixed(-28800)}, {"losangeles", Z::fixed(-28800)}, {"洛杉矶", Z::fixed(-28800)}, {"america/los_angeles", Z::fixed(-28800)},
      {"honolulu", Z::fixed(-36000)}, {"火奴鲁鲁", Z::fixed(-36000)}, {"pacific/honolulu", Z::fixed(-36000)},
  };
  return table;
}

// The standard signed integer grammar: an optional sign, then one or more
// ASCII digits and nothing else; the value must fit 32 bits.
std::optional<std::int64_t> read_i32(std::string_view s) {
  const bool negative = s.starts_with('-');
  if (negative) s.remove_prefix(1);
  if (negative && (s.starts_with('-') || s.starts_with('+'))) return std::nullopt;  // one sign at most
  auto magnitude = read_u64_text(s);
  if (!magnitude || *magnitude > (std::uint64_t{1} << 31)) return std::nullopt;
  const std::int64_t v = negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
  if (v > INT32_MAX) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::int32_t> parse_utc_offset(std::string_view text) {
  std::string s;
  for (char c : trim_white_space(text)) {
    if (c == ' ') continue;
    s.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  std::string_view rest = s;
  if (rest.starts_with("UTC")) rest.remove_prefix(3);
  if (rest.starts_with("GMT")) rest.remove_prefix(3);
  if (rest.empty() || rest == "0" || rest == "Z" || rest == "+0000" || rest == "+00:00") return 0;
  std::int64_t sign = 0;
  if (rest[0] == '+') sign = 1;
  if (rest[0] == '-') sign = -1;
  if (sign == 0) return std::nullopt;
  const std::string_view body = rest.substr(1);
  std::string_view hours_text = body;
  std::string_view minutes_text;
  if (auto colon = body.find(':'); colon != std::string_view::npos) {
    hours_text = body.substr(0, colon);
    minutes_text = body.substr(colon + 1);
  } else if (body.size() == 4) {
    hours_text = body.substr(0, 2);
    minutes_text = body.substr(2);
  }
  auto hours = read_i32(hours_text);
  std::optional<std::int64_t> minutes = std::int64_t{0};
  if (minutes_text.data() != nullptr) minutes = read_i32(minutes_text);
  if (!hours || !minutes) return std::nullopt;
  const std::int64_t offset = sign * (*hours * 3600 + *minutes * 60);
  if (offset > kMaxUtcOffsetSeconds || offset < -kMaxUtcOffsetSeconds) return std::nullopt;
  return static_cast<std::int32_t>(offset);
}

std::string UserTimezone::to_text() const {
  switch (kind) {
    case Kind::Utc:
      return "UTC";
    case Kind::Local:
      return "Local";
    case Kind::FixedOffset:
      break;
  }
  if (offset_seconds == kShanghai) return "Asia/Shanghai";
  const std::int64_t abs = std::llabs(static_cast<std::int64_t>(offset_seconds));
  return fmt::format("UTC{}{:02}:{:02}", offset_seconds >= 0 ? '+' : '-', abs / 3600, (abs % 3600) / 60);
}

std::expected<UserTimezone, std::string> UserTimezone::from_text(std::string_view text) {
  const std::string lower = to_lower_unicode(text);
  for (const auto& z : named_zones()) {
    if (z.name == lower) return z.zone;
  }
  if (auto offset = parse_utc_offset(lower)) return fixed(*offset);
  return std::unexpected(std::string("Invalid UserTimezone"));
}

std::int64_t UserTimezone::offset_at(std::int64_t unix_ms) const {
  switch (kind) {
    case Kind::Utc:
      return 0;
    case Kind::FixedOffset:
      return offset_seconds;
    case Kind::Local:
      break;
  }
  try {
    const auto instant = date::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(unix_ms));
    const auto info = date::current_zone()->get_info(instant);
    return info.offset.count();
  } catch (...) {
    // No usable zone data: the local zone is taken as UTC.
    return 0;
  }
}

}  // namespace qv::domain
