#include "app/shell/text_format.hpp"

#include <imgui.h>

#include <cfloat>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "base/text.hpp"

namespace qv::app {
namespace {

constexpr char32_t kIconUses = 0xE490;
constexpr char32_t kIconLastSeen = 0xE19A;
constexpr char32_t kIconExpiry = 0xED2C;
constexpr float kCaptionFontSize = 10.0f;
// The calendar's range: years -262143 to 262142.
constexpr long kFirstYear = -262143;
constexpr long kLastYear = 262142;

std::int64_t to_signed_ms(std::uint64_t ms) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(ms > kMax ? kMax : ms);
}

}  // namespace

std::string format_byte_size(std::uint64_t bytes) {
  const double n = static_cast<double>(bytes);
  if (bytes < 1024) return fmt::format("{} B", bytes);
  if (bytes < 1024 * 1024) return fmt::format("{:.1f} KB", n / 1024.0);
  if (bytes < 1024ull * 1024 * 1024) return fmt::format("{:.1f} MB", n / (1024.0 * 1024.0));
  return fmt::format("{:.2f} GB", n / (1024.0 * 1024.0 * 1024.0));
}

std::string format_local_minute(std::int64_t unix_ms) {
  const std::int64_t secs = floor_div(unix_ms, std::int64_t{1000});
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return "—";
  const long year = static_cast<long>(tm.tm_year) + 1900;
  if (year < kFirstYear || year > kLastYear) return "—";
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
}

std::array<std::string, 2> access_code_usage_captions(const AccessCodeInfo& code) {
  const std::uint32_t remaining = code.uses < code.max_uses ? code.max_uses - code.uses : 0;
  return {fmt::format("剩余 {} / {} 次", remaining, code.max_uses),
          fmt::format("{} 到期", format_local_minute(to_signed_ms(code.expires_ms)))};
}

std::array<std::string, 2> session_activity_captions(const UserSessionInfo& session) {
  return {fmt::format("最近 {}", format_local_minute(to_signed_ms(session.last_seen_ms))),
          fmt::format("{} 到期", format_local_minute(to_signed_ms(session.expires_ms)))};
}

void icon_caption_label(char32_t icon, std::string_view caption) {
  const std::string text = fmt::format("{}  {}", encode_utf8(icon), caption);
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(kCaptionFontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddText(font, kCaptionFontSize, pos, ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                      text.data(), text.data() + text.size());
  ImGui::Dummy(size);
}

void access_code_usage_row(const AccessCodeInfo& code) {
  const auto captions = access_code_usage_captions(code);
  icon_caption_label(kIconUses, captions[0]);
  icon_caption_label(kIconExpiry, captions[1]);
}

void session_activity_row(const UserSessionInfo& session) {
  const auto captions = session_activity_captions(session);
  icon_caption_label(kIconLastSeen, captions[0]);
  icon_caption_label(kIconExpiry, captions[1]);
}

}  // namespace qv::app
