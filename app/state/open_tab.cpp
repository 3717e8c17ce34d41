#include "app/state/open_tab.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::app::OpenWorkspaceTab);
