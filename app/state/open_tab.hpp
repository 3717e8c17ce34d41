// The saved record of one open workspace tab: its id and titles, template
// link, layout mode texts, synchronisation switches, active pane, its pane
// arrangement and, while a pane is maximized, the full arrangement. The
// saved state keeps the open tabs in tab order under "open_tabs"; keys this
// build does not know are kept and written back. An isolated window hands
// its tab back in an IsolatedWindowSnapshot.
//
//   OpenWorkspaceTab tab = OpenWorkspaceTab::create(clock);   // "tab-{pid}-{ns}-{n}", one starter pane
//   std::string launch = json::write(tab);                     // compact, for the launch file
//   bool same = same_open_tab(tab, *json::read<OpenWorkspaceTab>(launch));
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "base/json/keep_unknown.hpp"
#include "domain/pane_tree.hpp"

namespace qv::app {

struct OpenWorkspaceTab {
  std::string tab_id;  // empty: the workspace gives the tab a fresh id
  std::optional<std::string> custom_title;
  std::optional<std::string> template_name;
  bool dirty = false;
  std::string layout_mode;  // free text, interpreted by the workspace
  bool sync_symbol = true;
  bool sync_crosshair = false;
  bool sync_time_range = false;
  std::optional<std::uint64_t> active_pane_id;
  std::optional<domain::Dashboard> maximized_dashboard;
  std::string maximized_layout_mode;
  domain::Dashboard dashboard;
  nlohmann::json unknown = nlohmann::json::object();

  // A new tab: a fresh id, layout mode "single", symbol and crosshair
  // synchronised, one starter pane. (A tab read from {"dashboard": {}} has
  // no id and its crosshair unsynchronised.)
  static OpenWorkspaceTab create(const Clock& clock);

  // Floats compare with NaN equal to NaN, the kept keys type-strictly.
  friend bool operator==(const OpenWorkspaceTab&, const OpenWorkspaceTab&);
};

// "tab-{pid}-{unix nanoseconds, 0 before 1970}-{n}" with n taken from the
// process-wide tab counter, which starts at 1 (the first id ends in "-1");
// the time is the wall clock of `clock`.
std::string new_tab_id(const Clock& clock);
// The same with the parts given (the counter is taken and moved on).
std::string make_tab_id(std::int64_t pid, std::int64_t unix_nanos, std::atomic<std::uint64_t>& counter);

// Whether two records are the same tab: equal ids, or, when either id is
// empty, byte-equal compact texts.
bool same_open_tab(const OpenWorkspaceTab& a, const OpenWorkspaceTab& b);

// What an isolated window hands back when it closes (and what the main
// process finalises at shutdown): every writer writes `complete` true.
struct IsolatedWindowSnapshot {
  bool complete = true;
  bool dirty = false;
  OpenWorkspaceTab tab;

  friend bool operator==(const IsolatedWindowSnapshot&, const IsolatedWindowSnapshot&) = default;
};

}  // namespace qv::app

// Written: `tab_id` and `maximized_layout_mode` only when not empty,
// `custom_title`, `active_pane_id` and `maximized_dashboard` only when set,
// every other key always (`template_name` null when unset). The array form
// holds all twelve values.
template <>
struct qv::json::Record<qv::app::OpenWorkspaceTab> {
  using T = qv::app::OpenWorkspaceTab;
  static constexpr std::string_view name = "OpenWorkspaceTab";
  static constexpr auto fields = std::make_tuple(
      omitted_at_default("tab_id", &T::tab_id), omitted_at_default("custom_title", &T::custom_title),
      nullable("template_name", &T::template_name), defaulted("dirty", &T::dirty),
      defaulted("layout_mode", &T::layout_mode), defaulted("sync_symbol", &T::sync_symbol),
      defaulted("sync_crosshair", &T::sync_crosshair), defaulted("sync_time_range", &T::sync_time_range),
      omitted_at_default("active_pane_id", &T::active_pane_id),
      omitted_at_default("maximized_dashboard", &T::maximized_dashboard),
      omitted_at_default("maximized_layout_mode", &T::maximized_layout_mode), required("dashboard", &T::dashboard));
};

template <>
struct qv::json::Codec<qv::app::OpenWorkspaceTab> : KeepUnknown<qv::app::OpenWorkspaceTab> {};

template <>
struct qv::json::Record<qv::app::IsolatedWindowSnapshot> {
  using T = qv::app::IsolatedWindowSnapshot;
  static constexpr std::string_view name = "IsolatedWindowSnapshot";
  static constexpr auto fields =
      std::make_tuple(required("complete", &T::complete), required("dirty", &T::dirty), required("tab", &T::tab));
};
