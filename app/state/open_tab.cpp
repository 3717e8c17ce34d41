#include "app/state/open_tab.hpp"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"

namespace qv::app {
namespace {

std::atomic<std::uint64_t> g_tab_counter{1};

}  // namespace

std::string make_tab_id(std::int64_t pid, std::int64_t unix_nanos, std::atomic<std::uint64_t>& counter) {
  const std::uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
  return fmt::format("tab-{}-{}-{}", pid, std::max<std::int64_t>(unix_nanos, 0), n);
}

std::string new_tab_id(const Clock& clock) {
  constexpr std::int64_t kNanosPerMilli = 1'000'000;
  const std::int64_t millis = clock.unix_millis();
  const std::int64_t nanos = millis > std::numeric_limits<std::int64_t>::max() / kNanosPerMilli
                                 ? std::numeric_limits<std::int64_t>::max()
                                 : millis * kNanosPerMilli;
  return make_tab_id(static_cast<std::int64_t>(::getpid()), nanos, g_tab_counter);
}

OpenWorkspaceTab OpenWorkspaceTab::create(const Clock& clock) {
  OpenWorkspaceTab tab;
  tab.tab_id = new_tab_id(clock);
  tab.layout_mode = "single";
  tab.sync_symbol = true;
  tab.sync_crosshair = true;
  tab.sync_time_range = false;
  return tab;
}

bool operator==(const OpenWorkspaceTab& a, const OpenWorkspaceTab& b) {
  return json::record_equal(a, b) && json::value_equal(a.unknown, b.unknown);
}

bool same_open_tab(const OpenWorkspaceTab& a, const OpenWorkspaceTab& b) {
  if (a.tab_id.empty() || b.tab_id.empty()) return json::write(a) == json::write(b);
  return a.tab_id == b.tab_id;
}

}  // namespace qv::app

// Record tables.
QV_JSON_RECORD(::qv::app::OpenWorkspaceTab);
QV_JSON_RECORD(::qv::app::IsolatedWindowSnapshot);
