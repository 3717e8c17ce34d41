// The content of one workspace template file: a named pane arrangement with
// its layout mode text and the three synchronisation switches. The template
// store keeps one such file per template; an imported file is read the same
// way.
//
//   auto tpl = read_workspace_template_file(bytes);   // the record, or the reader's error text
//   if (!tpl) notice(fmt::format("导入模板失败：{}", tpl.error()));
//   std::string text = json::write(*tpl, json::Style::Pretty);
//
// `name` and `dashboard` are required; the dashboard is lenient inside
// (pane_tree.hpp). The layout mode stays free text; the workspace interprets
// it. Keys the record does not have are skipped and not written back.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "domain/pane_tree.hpp"

namespace qv::domain {

struct WorkspaceTemplateFile {
  std::string name;
  std::string layout_mode;
  bool sync_symbol = true;
  bool sync_crosshair = false;
  bool sync_time_range = false;
  Dashboard dashboard;

  friend bool operator==(const WorkspaceTemplateFile&, const WorkspaceTemplateFile&) = default;
};

// The record from the bytes of a whole file: exactly one JSON value, only
// white space after it. The error is the reader's text with its position.
std::expected<WorkspaceTemplateFile, std::string> read_workspace_template_file(std::string_view bytes);

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::WorkspaceTemplateFile> {
  using T = qv::domain::WorkspaceTemplateFile;
  static constexpr std::string_view name = "WorkspaceTemplateFile";
  static constexpr auto fields = std::make_tuple(
      required("name", &T::name), defaulted("layout_mode", &T::layout_mode), defaulted("sync_symbol", &T::sync_symbol),
      defaulted("sync_crosshair", &T::sync_crosshair), defaulted("sync_time_range", &T::sync_time_range),
      required("dashboard", &T::dashboard));
};
