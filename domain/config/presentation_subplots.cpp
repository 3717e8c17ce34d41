#include "domain/config/presentation_subplots.hpp"

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"

namespace qv::domain {

bool operator==(const PresentationIndicator& a, const PresentationIndicator& b) { return qv::json::record_equal(a, b); }
bool operator==(const PresentationRateSettings& a, const PresentationRateSettings& b) {
  return qv::json::record_equal(a, b);
}
bool operator==(const PresentationDepthSettings& a, const PresentationDepthSettings& b) {
  return qv::json::record_equal(a, b);
}
bool operator==(const PresentationSubplot& a, const PresentationSubplot& b) { return qv::json::record_equal(a, b); }

}  // namespace qv::domain

QV_JSON_RECORD(::qv::domain::PresentationIndicator);
QV_JSON_RECORD(::qv::domain::PresentationRateSettings);
QV_JSON_RECORD(::qv::domain::PresentationDepthSettings);
QV_JSON_RECORD(::qv::domain::PresentationSubplot);
