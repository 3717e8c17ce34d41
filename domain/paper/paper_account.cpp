#include "domain/paper/paper_account.hpp"

#include <openssl/evp.h>

#include <cmath>

#include <fmt/format.h>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"
#include "base/json/value.hpp"
#include "base/text.hpp"

QV_JSON_RECORD(::qv::domain::PaperExecutionProfile);
QV_JSON_RECORD(::qv::domain::PaperAgentRiskPolicy);
QV_JSON_RECORD(::qv::domain::PaperAgentRiskState);
QV_JSON_RECORD(::qv::domain::PaperIncident);
QV_JSON_RECORD(::qv::domain::PaperAgentRunner);
QV_JSON_RECORD(::qv::domain::PaperAgentCommandReceipt);
QV_JSON_RECORD(::qv::domain::PaperAccount);

namespace qv::domain {
namespace {

constexpr std::string_view kReloadNote = "Quorvane reloaded a Paper strategy checkpoint; explicit resume is required";
constexpr std::size_t kLastErrorMaxChars = 4096;

// The first `max_chars` characters of a UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (chars == max_chars) return s.substr(0, i);
    ++chars;
  }
  return s;
}

}  // namespace

bool PaperExecutionProfile::operator==(const PaperExecutionProfile& o) const { return json::record_equal(*this, o); }
bool PaperAgentRiskPolicy::operator==(const PaperAgentRiskPolicy& o) const { return json::record_equal(*this, o); }
bool PaperAgentRiskState::operator==(const PaperAgentRiskState& o) const { return json::record_equal(*this, o); }
bool PaperIncident::operator==(const PaperIncident& o) const { return json::record_equal(*this, o); }
bool PaperAgentRunner::operator==(const PaperAgentRunner& o) const { return json::record_equal(*this, o); }
bool PaperAgentCommandReceipt::operator==(const PaperAgentCommandReceipt& o) const {
  return json::record_equal(*this, o);
}
bool PaperAccount::operator==(const PaperAccount& o) const { return json::record_equal(*this, o); }

bool OptionalJson::empty() const noexcept {
  return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

bool OptionalJson::operator==(const OptionalJson& o) const noexcept {
  if (empty() || o.empty()) return empty() && o.empty();
  return json::value_equal(value, o.value);
}

bool PaperBookCodec::read(json::Source& s, StoredBook& out) {
  json::OwnedValue value;
  if (!json::read_free(s, value.get())) return false;
  out = StoredBook::restore(value.get(), "PaperAccount.book");
  return true;
}

void PaperBookCodec::write(json::Writer& w, const StoredBook& v) { json::write_with(w, v); }

void pause_runner_after_reload(PaperAgentRunner& runner) {
  if (!runner.enabled) return;
  runner.enabled = false;
  runner.status = std::string(kRunnerPausedRecoveryRequired);
  if (trim_white_space(runner.last_error).empty()) {
    runner.last_error = std::string(kReloadNote);
  } else {
    const std::string joined = runner.last_error + "; " + std::string(kReloadNote);
    runner.last_error = std::string(first_chars(joined, kLastErrorMaxChars));
  }
}

PositionTableStyle font_size_sanitized(const PositionTableStyle& style) {
  PositionTableStyle out = style;
  out.header_font_size = style.font_size();
  return out;
}

void paper_account_list_to_json(std::string& out, std::span<const PaperAccount> accounts) {
  out += '[';
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (i > 0) out += ',';
    json::write_to(out, accounts[i]);
  }
  out += ']';
}

std::string paper_revision(const PaperAccount& selected, std::span<const PaperAccount> others) {
  std::string text = "[";
  json::write_to(text, selected);
  text += ',';
  paper_account_list_to_json(text, others);
  text += ']';
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) fmt::format_to(std::back_inserter(hex), "{:02x}", digest[i]);
  return hex;
}

}  // namespace qv::domain
