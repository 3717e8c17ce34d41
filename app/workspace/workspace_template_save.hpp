// Saving a workspace tab as a new template file: the requested name becomes
// a safe file stem, a taken name moves on to the next free numbered name,
// and the file is created with create-new semantics, so no template is ever
// overwritten. The caller serialises the record under the stored name.
//
//   auto stored = save_workspace_template_as_new(data / "workspace_templates", "Daily",
//       [&](std::string_view name) { return serialize_template(tab, name); });
//   // "Daily", or "Daily-2" when Daily.json exists
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv::app {

// Trimmed; ASCII characters other than letters, digits, space, '-' and '_'
// become '_'; trimmed again; "untitled" when empty. Non-ASCII stays.
std::string template_file_stem(std::string_view name);

// The first free "{base}-{k}" after `stem` under `folder`: a stem ending in
// "-N" (N ≥ 2, 64-bit) continues at N + 1, any other stem starts "-2".
// `taken` says whether a candidate's file exists. None when every number up
// to the largest 64-bit value is taken.
std::optional<std::string> template_free_name(std::string_view stem,
                                              const std::function<bool(const std::string&)>& taken);

// Serialises the template under the stored name (pretty JSON text), or an error text.
using TemplateSerializer = std::function<std::expected<std::string, std::string>(std::string_view stored_name)>;

// The stored name, or an error text (I/O, serialiser, no free name).
std::expected<std::string, std::string> save_workspace_template_as_new(const std::filesystem::path& folder,
                                                                       std::string_view requested,
                                                                       const TemplateSerializer& serialize);

}  // namespace qv::app
