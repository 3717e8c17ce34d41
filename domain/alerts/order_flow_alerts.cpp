#include "domain/alerts/order_flow_alerts.hpp"

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"

QV_JSON_RECORD(::qv::domain::OrderFlowSignal);
QV_JSON_RECORD(::qv::domain::OrderFlowAlertsState);

namespace qv::domain {

bool OrderFlowSignal::operator==(const OrderFlowSignal& o) const { return json::record_equal(*this, o); }
bool OrderFlowAlertsState::operator==(const OrderFlowAlertsState& o) const { return json::record_equal(*this, o); }

}  // namespace qv::domain
