#include "domain/workspace_template.hpp"

#include "base/json/record_table.hpp"

namespace qv::domain {

std::expected<WorkspaceTemplateFile, std::string> read_workspace_template_file(std::string_view bytes) {
  auto read = json::read<WorkspaceTemplateFile>(bytes);
  if (!read) return std::unexpected(read.error().to_string());
  return std::move(*read);
}

}  // namespace qv::domain

// Record tables.
QV_JSON_RECORD(::qv::domain::WorkspaceTemplateFile);
