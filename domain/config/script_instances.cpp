#include "domain/config/script_instances.hpp"

#include <atomic>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"
#include "base/json/stored_impl.hpp"
#include "base/json/value.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"

QV_JSON_RECORD(::qv::domain::PersistedOutputStyle);
QV_JSON_RECORD(::qv::domain::PersistedScriptInstance);
QV_JSON_RECORD(::qv::domain::PersistedScriptInstances);
QV_JSON_STORED(::qv::domain::PersistedScriptInstances);

namespace qv::domain {

bool PersistedOutputStyle::operator==(const PersistedOutputStyle& o) const { return json::record_equal(*this, o); }
bool PersistedScriptInstance::operator==(const PersistedScriptInstance& o) const {
  return json::record_equal(*this, o);
}
bool PersistedScriptInstances::operator==(const PersistedScriptInstances& o) const {
  return json::record_equal(*this, o);
}

nlohmann::json script_instances_to_json_value(std::span<const PersistedScriptInstance> kept) {
  if (kept.empty()) return nullptr;
  PersistedScriptInstances list{kScriptInstancesVersion, {kept.begin(), kept.end()}};
  return json::to_value(list);
}

std::span<const PersistedScriptInstance> restorable_script_instances(const StoredScriptInstances& stored) {
  const PersistedScriptInstances* list = stored.get();
  if (list == nullptr || list->version != kScriptInstancesVersion) return {};
  return list->instances;
}

namespace detail {

bool NumericInputs::read(json::Source& s, std::vector<std::pair<std::string, double>>& out) {
  std::vector<std::pair<std::string, std::optional<double>>> pairs;
  if (!json::read_with<json::ListOf<json::TupleOf<json::Auto, json::OptionalOf<>>>>(s, pairs)) return false;
  out.clear();
  out.reserve(pairs.size());
  for (auto& [name, value] : pairs) {
    if (value) out.emplace_back(std::move(name), *value);
  }
  return true;
}

void NumericInputs::write(json::Writer& w, const std::vector<std::pair<std::string, double>>& v) {
  w.begin_array();
  for (const auto& [name, value] : v) {
    if (!std::isfinite(value)) {
      static std::atomic_flag logged = ATOMIC_FLAG_INIT;
      if (!logged.test_and_set()) {
        QV_LOG_WARN(log_target::kDomain, "script input `{}` is not finite and is left out of the saved instance",
                    name);
      }
      continue;
    }
    w.begin_array();
    w.string(name);
    w.f64(value);
    w.end_array();
  }
  w.end_array();
}

}  // namespace detail

}  // namespace qv::domain
