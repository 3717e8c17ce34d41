// The script instances placed on a chart, as its presentation stores them:
// a versioned list of instances, each with its script, placement, titles,
// visibility, input values and output styles. The presentation holds the
// list as a parsed value (keys ascending when written); restoring reads it
// back in the object or the array form.
//
//   nlohmann::json v = script_instances_to_json_value(kept);   // null when none
//   auto slot = StoredScriptInstances::restore(v, "tabs[0].pane.presentation.script_instances");
//   for (const auto& inst : restorable_script_instances(slot)) place(inst);
//
// `source` is carried as text only: restoring takes a script's code from the
// library by `script_id`, never from this field.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/json.hpp"
#include "base/json/stored.hpp"

namespace qv::domain {

// Style overrides of one output; each part none when not set. The colour is
// straight RGBA.
struct PersistedOutputStyle {
  std::optional<std::array<std::uint8_t, 4>> color;
  std::optional<float> width;
  std::optional<bool> visible;
  bool operator==(const PersistedOutputStyle&) const;
};

struct PersistedScriptInstance {
  std::string instance_id;
  std::string pane;  // "main" or "subplot"
  std::string title;
  std::string short_title;
  std::string description;
  bool visible = true;
  std::string script_id;
  std::string source;
  std::vector<std::pair<std::string, double>> inputs;
  std::vector<std::pair<std::string, std::string>> input_texts;
  std::map<std::string, PersistedOutputStyle> output_styles;
  bool operator==(const PersistedScriptInstance&) const;
};

// The version the program writes; a list of any other version restores no
// instance.
inline constexpr std::uint32_t kScriptInstancesVersion = 2;

struct PersistedScriptInstances {
  std::uint32_t version = 0;
  std::vector<PersistedScriptInstance> instances;
  bool operator==(const PersistedScriptInstances&) const;
};

// The value a chart stores: null when no instance is kept, else the list at
// the current version.
nlohmann::json script_instances_to_json_value(std::span<const PersistedScriptInstance> kept);

// The stored list, or the unreadable stored value kept as read
// (base/json/stored.hpp).
using StoredScriptInstances = json::Stored<PersistedScriptInstances>;

// The instances to place again: those of a readable list of the current
// version, none otherwise.
std::span<const PersistedScriptInstance> restorable_script_instances(const StoredScriptInstances& stored);

namespace detail {
// Numeric inputs: [name, number] pairs. A pair whose number is not finite is
// left out when writing, and a pair stored with null (as earlier writers
// wrote such a number) is left out when reading, so one bad input never
// costs the whole list.
struct NumericInputs {
  static bool read(json::Source& s, std::vector<std::pair<std::string, double>>& out);
  static void write(json::Writer& w, const std::vector<std::pair<std::string, double>>& v);
};
}  // namespace detail

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::PersistedOutputStyle> {
  using T = qv::domain::PersistedOutputStyle;
  static constexpr std::string_view name = "PersistedOutputStyle";
  static constexpr auto fields =
      std::make_tuple(optional("color", &T::color), optional("width", &T::width), optional("visible", &T::visible));
};

template <>
struct qv::json::Record<qv::domain::PersistedScriptInstance> {
  using T = qv::domain::PersistedScriptInstance;
  static constexpr std::string_view name = "PersistedScriptInstance";
  static constexpr auto fields = std::make_tuple(
      defaulted("instance_id", &T::instance_id), defaulted("pane", &T::pane), defaulted("title", &T::title),
      defaulted("short_title", &T::short_title), defaulted("description", &T::description),
      defaulted("visible", &T::visible), defaulted("script_id", &T::script_id), defaulted("source", &T::source),
      defaulted<qv::domain::detail::NumericInputs>("inputs", &T::inputs),
      defaulted("input_texts", &T::input_texts), defaulted("output_styles", &T::output_styles));
};

template <>
struct qv::json::Record<qv::domain::PersistedScriptInstances> {
  using T = qv::domain::PersistedScriptInstances;
  static constexpr std::string_view name = "PersistedScriptInstances";
  static constexpr auto fields = std::make_tuple(defaulted("version", &T::version), defaulted("instances", &T::instances));
};
