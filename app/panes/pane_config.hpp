// The settings value a pane hands out and takes back, as the application's
// features name it; the record lives with the pane content interface.
#pragma once

#include "renderer/pane/pane_kind_settings.hpp"

namespace qv::app {

using renderer::PaneKindSettings;
using TradeTicketConfig = renderer::TradeTicketSettings;

}  // namespace qv::app
