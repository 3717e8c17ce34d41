// The saved named layouts of the workspace: a list of (name, dashboard)
// pairs and the name of the active one. The value of "layout_manager" in the
// saved state.
//
//   Layouts saved;
//   saved.layouts.push_back({"盯盘", Dashboard{}});
//   saved.active_layout = "盯盘";
//   json::write(saved, json::Style::Pretty);   // {"layouts": [{"name": ..., "dashboard": {...}}], ...}
//   auto back = json::read<Layouts>(text);
//
// Both records are strict: a `Layout` without `name` or `dashboard`, or a
// `Layouts` without `layouts`, fails, and one bad layout fails the list. Only
// the dashboards inside are lenient (pane_tree.hpp). `active_layout` is
// written always, null when none, and is not checked against the names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/pane_tree.hpp"

namespace qv::domain {

struct Layout {
  std::string name;
  Dashboard dashboard;

  friend bool operator==(const Layout&, const Layout&) = default;
};

struct Layouts {
  std::vector<Layout> layouts;  // names need not be unique
  std::optional<std::string> active_layout;

  friend bool operator==(const Layouts&, const Layouts&) = default;
};

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::Layout> {
  using T = qv::domain::Layout;
  static constexpr std::string_view name = "Layout";
  static constexpr auto fields = std::make_tuple(required("name", &T::name), required("dashboard", &T::dashboard));
};

template <>
struct qv::json::Record<qv::domain::Layouts> {
  using T = qv::domain::Layouts;
  static constexpr std::string_view name = "Layouts";
  static constexpr auto fields =
      std::make_tuple(required("layouts", &T::layouts), nullable("active_layout", &T::active_layout));
};
