#include "app/history/source_steps.hpp"

namespace qv::app {

namespace {
// Mode 2 keeps a job on the first sources: no kind-specific step and no
// fallback. A mode byte of 0 counts as 1.
constexpr std::uint8_t kFirstSourcesOnlyMode = 2;
}  // namespace

std::size_t encoded_len(HistoryDataKind kind) { return market::to_string(kind).size() + 2; }

std::uint32_t SourcePlanInputs::pack() const noexcept {
  return (collector ? 1u : 0u) | (current_hour ? 1u << 8 : 0u) | static_cast<std::uint32_t>(mode) << 16 |
         static_cast<std::uint32_t>(kind) << 24;
}

SourcePlanInputs SourcePlanInputs::unpack(std::uint32_t packed) noexcept {
  return {.collector = (packed & 1u) != 0,
          .current_hour = (packed & (1u << 8)) != 0,
          .mode = static_cast<std::uint8_t>(packed >> 16),
          .kind = static_cast<HistoryDataKind>(packed >> 24)};
}

SourcePlan source_steps_for(std::uint32_t packed) {
  const SourcePlanInputs in = SourcePlanInputs::unpack(packed);
  const std::uint8_t mode = in.mode == 0 ? 1 : in.mode;
  const bool metric_kind = in.kind == HistoryDataKind::OpenInterest || in.kind == HistoryDataKind::Funding ||
                           in.kind == HistoryDataKind::Delta;
  SourcePlan plan{.steps = {0}, .fallback = false};
  if (in.collector) plan.steps.push_back(1);
  if (metric_kind || mode == kFirstSourcesOnlyMode) plan.steps.push_back(2);
  if (mode == kFirstSourcesOnlyMode) return plan;
  switch (in.kind) {
    case HistoryDataKind::Tick:
    case HistoryDataKind::Liquidation:
      if (in.current_hour) plan.steps.push_back(5);
      break;
    case HistoryDataKind::Delta:
      plan.steps.push_back(4);
      break;
    case HistoryDataKind::Kline:
    case HistoryDataKind::OpenInterest:
    case HistoryDataKind::Funding:
      plan.steps.push_back(3);
      break;
  }
  plan.fallback = true;
  return plan;
}

}  // namespace qv::app
