// The stack of short-lived notices at the top right of the main window, and
// the colour set of a notice kind that other cards (alert popup, pane status)
// share.
//
//   Toasts toasts;                                  // one, owned by the application
//   toasts.push(ToastKind::Success, "已保存", clock.now());
//   toasts.upsert_keyed("kline-history:BTCUSDT/1m", ToastKind::Info, "下载中 40%", clock.now());
//   if (auto again = toasts.show(clock.now(), popup_offset)) host.request_repaint_after(*again);
//
// Lifetimes: 12 s for errors, 5 s for the rest, counted in whole seconds from
// a notice's last creation. At most five notices; a sixth push drops the
// oldest. A push equal in kind and text to a listed notice is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "renderer/ui/toast_kind.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::renderer {

struct Toast {
  std::string text;
  std::optional<std::string> key;
  Clock::Instant created{};
  std::uint64_t id = 0;
  ToastKind kind = ToastKind::Info;
  bool operator==(const Toast&) const = default;
};

// Premultiplied RGBA8 colours of one notice kind.
struct NoticeColors {
  std::uint32_t fill = 0;
  std::uint32_t text = 0;
  std::uint32_t accent = 0;
  std::uint32_t accent_text = 0;
  std::uint32_t border = 0;
  bool operator==(const NoticeColors&) const = default;
};

NoticeColors notice_palette(const ThemeVisuals& visuals, ToastKind kind);

Clock::Duration toast_lifetime(ToastKind kind);
// The title of a detailed card ("操作成功", "需要检查", "操作失败", "正在处理").
std::string_view toast_title(ToastKind kind);

inline constexpr std::size_t kMaxToasts = 5;
inline constexpr auto kToastRepaint = std::chrono::milliseconds(250);

class Toasts {
 public:
  void push(ToastKind kind, std::string text, Clock::Instant now);
  void push_str(ToastKind kind, std::string_view text, Clock::Instant now) { push(kind, std::string(text), now); }
  void upsert_keyed(std::string key, ToastKind kind, std::string text, Clock::Instant now);

  // Draws the stack in the current context once per frame, `top_offset`
  // below the top edge (the alert popup's height plus 8, or 0). Returns the
  // repaint it asks for: none when the list is empty.
  std::optional<Clock::Duration> show(Clock::Instant now, float top_offset);

  void remove_expired(Clock::Instant now);
  void remove_ids(std::span<const std::uint64_t> ids);

  const std::vector<Toast>& items() const { return items_; }
  std::uint64_t next_id() const { return next_id_; }

  // Where the cards were drawn in the last show(), top to bottom (for tests
  // and for callers that lay out below the stack).
  struct CardRect {
    std::uint64_t id = 0;
    ImVec2 min{};
    ImVec2 max{};
  };
  const std::vector<CardRect>& last_cards() const { return last_cards_; }

 private:
  void append(std::optional<std::string> key, ToastKind kind, std::string text, Clock::Instant now);

  std::vector<Toast> items_;
  std::uint64_t next_id_ = 0;
  std::vector<CardRect> last_cards_;
};

// One card drawn at the cursor; `closed` is set when its close button was
// clicked. Returns the card's outer rectangle.
struct CardBox {
  ImVec2 min{};
  ImVec2 max{};
};
CardBox toast_card(const Toast& toast, const ThemeVisuals& visuals, const NoticeColors& colors, float max_width,
                   bool& closed, Clock::Instant now);
CardBox toast_card_detailed(const Toast& toast, const ThemeVisuals& visuals, const NoticeColors& colors,
                            float max_width, bool& closed);

// The first bytes of `text` that fit in `width` at `size`, with "…" when cut.
std::string elide_text(std::string_view text, float size, float width);

}  // namespace qv::renderer
