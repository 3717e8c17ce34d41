#include "market/enum_texts.hpp"

#include "base/panic.hpp"

namespace qv::market {

namespace {
template <std::size_t N, class E>
std::string_view name_in(const std::array<std::string_view, N>& names, E v, std::string_view type) {
  auto i = static_cast<std::size_t>(v);
  if (i >= N) panicf("{} holds the undeclared value {}", type, i);
  return names[i];
}
}  // namespace

std::string_view to_string(LighterNetwork v) {
  static constexpr std::array<std::string_view, 2> kNames{"Testnet", "Mainnet"};
  return name_in(kNames, v, "LighterNetwork");
}

std::string_view to_string(ResearchJobStatus v) {
  static constexpr std::array<std::string_view, 6> kNames{"Queued", "Loading", "Complete",
                                                          "Partial", "Cancelled", "Failed"};
  return name_in(kNames, v, "ResearchJobStatus");
}

std::string_view to_string(TemplateSaveStrategy v) {
  static constexpr std::array<std::string_view, 2> kNames{"ReplaceCurrent", "CreateUnique"};
  return name_in(kNames, v, "TemplateSaveStrategy");
}

std::string_view to_string(OrderEventKind v) {
  static constexpr std::array<std::string_view, 5> kNames{"Accepted", "Modified", "Canceled", "Filled", "Rejected"};
  return name_in(kNames, v, "OrderEventKind");
}

std::string tick_count_label(std::uint16_t trades) { return fmt::format("{}T", trades); }
std::string range_label(std::uint32_t ticks) { return fmt::format("{}R", ticks); }
std::string renko_label(std::uint32_t brick_ticks) { return fmt::format("{}RK", brick_ticks); }
std::string trend_reversal_label(std::uint32_t trend_ticks, std::uint32_t reversal_ticks) {
  return fmt::format("TR {}-{}", trend_ticks, reversal_ticks);
}

}  // namespace qv::market
