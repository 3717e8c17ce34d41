// The trade ticket's share of the pane-content interface: its configuration
// value, importing one, and its one-shot flag.
#pragma once

#include "app/panes/pane_config.hpp"

#include <cstdint>

namespace qv::app {

class TradeTicketConfigState {
 public:
  // The float is clamped as on import.
  explicit TradeTicketConfigState(TradeTicketConfig config = {});

  // The ticket's configuration value (kind 6) with copies of its four fields.
  PaneKindSettings config_snapshot() const { return config_; }
  // Applies a value of the ticket's own kind and ignores every other kind;
  // resets the one-shot flag, the byte beside it and the transient field.
  void import_config(const PaneKindSettings& value);
  // Returns the one-shot flag byte and resets it to 0.
  std::uint8_t take_config_flag();

  const TradeTicketConfig& config() const { return config_; }
  void raise_config_flag(std::uint8_t flag) { one_shot_flag_ = flag; }
  std::uint8_t pending_byte() const { return pending_byte_; }
  void set_pending_byte(std::uint8_t b) { pending_byte_ = b; }
  std::uint32_t transient() const { return transient_; }
  void set_transient(std::uint32_t v) { transient_ = v; }

  // Non-finite → 440, negative → 0, above 2000 → 2000.
  static float clamp_amount(float amount);

 private:
  TradeTicketConfig config_;
  std::uint8_t pending_byte_ = 0;
  std::uint8_t one_shot_flag_ = 0;
  std::uint32_t transient_ = 0;
};

}  // namespace qv::app
