#include "domain/lighter/lighter_records.hpp"

#include <fmt/format.h>

#include "base/json/record_table.hpp"

QV_JSON_RECORD(::qv::domain::LighterAccountMetadata);
QV_JSON_RECORD(::qv::domain::LighterTradingSafety);
QV_JSON_RECORD(::qv::domain::LighterCreateOrder);
QV_JSON_RECORD(::qv::domain::LighterModifyOrder);
QV_JSON_RECORD(::qv::domain::LighterCancelOrder);
QV_JSON_RECORD(::qv::domain::LighterCancelMarket);
QV_JSON_RECORD(::qv::domain::LighterPendingCommand);
QV_JSON_RECORD(::qv::domain::LighterRecoveryAuditEntry);
QV_JSON_RECORD(::qv::domain::LighterFillHistoryEntry);
QV_JSON_RECORD(::qv::domain::LighterFillHistoryCache);
QV_JSON_RECORD(::qv::domain::LighterTransactionHistoryEntry);
QV_JSON_RECORD(::qv::domain::LighterTransactionHistoryCache);

namespace qv::domain {
namespace {

using KindCodec = json::VariantCodec<LighterPendingCommandKind>;

std::string elements_word(std::size_t n) { return n == 1 ? "1 element" : fmt::format("{} elements", n); }

// Fails with "invalid length {total}, expected {count} elements in sequence"
// after counting the surplus elements (the source stands at the first one).
bool fail_surplus_in_sequence(json::Source& s, std::size_t count) {
  auto at = s.here();
  std::size_t total = count;
  for (bool has = true; has;) {
    if (!s.skip_value()) return false;
    ++total;
    if (!s.next_element(has, false)) return false;
  }
  return s.fail_at(at, json::msg::invalid_length(total, elements_word(count) + " in sequence"));
}

// The fields of one variant given as the elements after the tag, in
// declaration order: elements may end after the last required field; a
// shorter list fails naming the variant, a longer one as surplus.
template <class T>
bool read_variant_elements(json::Source& s, T& out) {
  const json::RecordTable& t = json::record_table<T>();
  for (std::size_t i = 0; i < t.count; ++i) {
    bool has = false;
    if (!s.next_element(has, false)) return false;
    if (!has) {
      for (std::size_t j = i; j < t.count; ++j) {
        if (t.fields[j].flags & json::FieldEntry::kRequiredElement) {
          return s.fail(json::msg::invalid_length(i, fmt::format("struct {} with {}", t.name, elements_word(t.count))));
        }
      }
      return true;  // the missing trailing fields keep T{}
    }
    const json::FieldEntry& f = t.fields[i];
    if (!f.read(s, reinterpret_cast<char*>(&out) + f.offset)) return false;
  }
  bool has = false;
  if (!s.next_element(has, false)) return false;
  return has ? fail_surplus_in_sequence(s, t.count) : true;
}

bool read_kind_array(json::Source& s, LighterPendingCommandKind& out) {
  if (!s.begin_array()) return false;
  bool has = false;
  if (!s.next_element(has, true)) return false;
  if (!has) return s.fail(json::msg::missing_field("kind"));
  std::string_view tag;
  if (!s.read_str(tag, "variant identifier")) return false;
  const int idx = KindCodec::match(tag);
  if (idx < 0) return s.fail(json::msg::unknown_variant(tag, KindCodec::accepted()));
  switch (idx) {
    case 0:
      return read_variant_elements(s, out.emplace<LighterCreateOrder>());
    case 1:
      return read_variant_elements(s, out.emplace<LighterModifyOrder>());
    case 2:
      return read_variant_elements(s, out.emplace<LighterCancelOrder>());
    case 3:
      return read_variant_elements(s, out.emplace<LighterCancelMarket>());
    default: {
      out.emplace<LighterCancelAll>();
      if (!s.next_element(has, false)) return false;
      return has ? fail_surplus_in_sequence(s, 0) : true;
    }
  }
}

}  // namespace

bool LighterPendingCommandKindCodec::read(json::Source& s, LighterPendingCommandKind& out) {
  if (s.peek() == json::Kind::Array) return read_kind_array(s, out);
  return KindCodec::read(s, out);
}

void LighterPendingCommandKindCodec::write(json::Writer& w, const LighterPendingCommandKind& v) {
  KindCodec::write(w, v);
}

}  // namespace qv::domain
