// The record engine: reads and writes every record from its table
// (record.hpp), for both sources and every writer.
#include "base/json/record.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

#include <atomic>
#include <bitset>
#include <cstring>
#include <vector>

namespace qv::json {

bool fail_surplus(Source& s, std::size_t consumed) {
  auto at = s.here();
  std::size_t total = consumed;
  for (bool has = true; has;) {
    if (!s.skip_value()) return false;
    ++total;
    if (!s.next_element(has, false)) return false;
  }
  return s.fail_at(at, msg::invalid_length(total, msg::kFewerElements));
}

namespace record {

namespace {

using Seen = std::bitset<256>;

void* member_of(void* record, const FieldEntry& f) { return static_cast<char*>(record) + f.offset; }
const void* member_of(const void* record, const FieldEntry& f) {
  return static_cast<const char*>(record) + f.offset;
}

std::string elements_text(const RecordTable& t) {
  return fmt::format("struct {} with {} element{}", t.name, t.count, t.count == 1 ? "" : "s");
}

std::string key_list(const RecordTable& t) {
  std::vector<std::string_view> keys;
  keys.reserve(t.count);
  for (std::size_t i = 0; i < t.count; ++i) keys.push_back(t.fields[i].key);
  return msg::one_of(keys.data(), keys.size());
}

void apply_default(void* out, const FieldEntry& f) {
  if (f.set_default != nullptr) f.set_default(member_of(out, f));
}

// A key absent at the end of the object.
bool missing_key(Source& s, void* out, const FieldEntry& f) {
  if (f.flags & FieldEntry::kRequiredKey) return s.fail(msg::missing_field(f.key));
  apply_default(out, f);
  return true;
}

bool read_positional(Source& s, void* out, const RecordTable& t) {
  std::size_t i = 0;
  for (; i < t.count; ++i) {
    bool has = false;
    if (!s.next_element(has, i == 0)) return false;
    if (!has) break;
    const FieldEntry& f = t.fields[i];
    if (!f.read(s, member_of(out, f))) return false;
  }
  if (i < t.count) {
    // The array ended early: the remaining fields are missing elements.
    for (; i < t.count; ++i) {
      const FieldEntry& f = t.fields[i];
      if (f.flags & FieldEntry::kRequiredElement) return s.fail(msg::invalid_length(i, elements_text(t)));
      apply_default(out, f);
    }
    return true;
  }
  bool has = false;
  if (!s.next_element(has, t.count == 0)) return false;
  if (has) {
    if (!t.surplus_message.empty()) return s.fail_at(s.here(), std::string(t.surplus_message));
    return fail_surplus(s, t.count);
  }
  return true;
}

}  // namespace

std::string struct_text(const RecordTable& t) { return fmt::format("struct {}", t.name); }

int lookup(const RecordTable& t, std::string_view key) noexcept {
  const std::size_t n = key.size();
  if (n <= 8) {
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < n; ++i) packed |= std::uint64_t(static_cast<unsigned char>(key[i])) << (8 * i);
    for (std::size_t i = 0; i < t.count; ++i) {
      if (t.fields[i].key.size() == n && t.fields[i].packed == packed) return static_cast<int>(i);
    }
    return -1;
  }
  for (std::size_t i = 0; i < t.count; ++i) {
    const auto& k = t.fields[i].key;
    if (k.size() == n && std::memcmp(k.data(), key.data(), n) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool read(Source& s, void* out, const RecordTable& t, bool object_only, std::string_view expected) {
  Kind k = s.peek();
  if (k == Kind::Object) {
    if (!s.begin_object()) return false;
    t.reset(out);
    return read_members(s, out, t, true, nullptr);
  }
  if (k == Kind::Array && !object_only) {
    if (!s.begin_array()) return false;
    t.reset(out);
    return read_positional(s, out, t);
  }
  if (object_only) return s.fail_type(k, expected);
  return s.fail_type(k, struct_text(t));
}

bool read_members(Source& s, void* out, const RecordTable& t, bool first, detail::ExtraKey* extra,
                  const detail::UnknownKeys* unknown) {
  Seen seen;
  for (;; first = false) {
    bool has = false;
    std::string_view key;
    if (!s.next_key(has, key, first)) return false;
    if (!has) break;
    int idx = lookup(t, key);
    if (idx < 0) {
      const bool is_extra = extra != nullptr && key == extra->key;
      if (t.deny_unknown && !is_extra) return s.fail(msg::unknown_field(key, key_list(t)));
      if (is_extra) {
        if (extra->seen) return s.fail(msg::duplicate_field(key));
        extra->seen = true;
      } else if (unknown != nullptr) {
        if (!unknown->take(s, key, out)) return false;
        continue;
      }
      if (!s.skip_value()) return false;
      continue;
    }
    auto i = static_cast<std::size_t>(idx);
    if (seen[i]) return s.fail(msg::duplicate_field(key));
    seen[i] = true;
    const FieldEntry& f = t.fields[i];
    if (!f.read(s, member_of(out, f))) return false;
  }
  for (std::size_t i = 0; i < t.count; ++i) {
    if (!seen[i] && !missing_key(s, out, t.fields[i])) return false;
  }
  return true;
}

void write_members(Writer& w, const void* v, const RecordTable& t) {
  for (std::size_t i = 0; i < t.count; ++i) {
    const FieldEntry& f = t.fields[i];
    const void* m = member_of(v, f);
    if ((f.flags & FieldEntry::kOmitAtDefault) && f.at_default(m)) continue;
    if (f.flags & FieldEntry::kPlainKey) {
      w.plain_key(f.key);
    } else {
      w.key(f.key);
    }
    f.write(w, m);
  }
}

void write(Writer& w, const void* v, const RecordTable& t) {
  w.begin_object();
  write_members(w, v, t);
  w.end_object();
}

void note_non_finite(std::string_view record, std::string_view key) {
  QV_LOG_WARN(log_target::kBaseJson, "a non-finite float in {}.{} was written as the field's default", record, key);
}

}  // namespace record

}  // namespace qv::json
