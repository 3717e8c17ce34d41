#include "app/trade_ticket/trade_ticket_config.hpp"

#include <cmath>

namespace qv::app {

float TradeTicketConfigState::clamp_amount(float amount) {
  if (!std::isfinite(amount)) return 440.0f;
  if (amount < 0.0f) return 0.0f;
  if (amount > 2000.0f) return 2000.0f;
  return amount;
}

TradeTicketConfigState::TradeTicketConfigState(TradeTicketConfig config) : config_(config) {
  config_.amount = clamp_amount(config_.amount);
}

void TradeTicketConfigState::import_config(const PaneKindSettings& value) {
  const auto* ticket = std::get_if<TradeTicketConfig>(&value);
  if (ticket == nullptr) return;
  config_ = *ticket;
  config_.amount = clamp_amount(ticket->amount);
  one_shot_flag_ = 0;
  pending_byte_ = 0;
  transient_ = 0;
}

std::uint8_t TradeTicketConfigState::take_config_flag() {
  std::uint8_t flag = one_shot_flag_;
  one_shot_flag_ = 0;
  return flag;
}

}  // namespace qv::app
