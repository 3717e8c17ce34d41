#include "base/json/enum.hpp"

namespace qv::json::detail {

int match_enum(const EnumNames& e, std::string_view text) noexcept {
  for (std::size_t i = 0; i < e.count; ++i) {
    if (same_text(e.names[i], text)) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < e.alias_count; ++i) {
    if (same_text(e.aliases[i].text, text)) return static_cast<int>(e.aliases[i].index);
  }
  return -1;
}

std::string enum_accepted(const EnumNames& e) {
  std::vector<std::vector<std::string_view>> groups(e.count);
  for (std::size_t i = 0; i < e.count; ++i) groups[i].push_back(e.names[i]);
  for (std::size_t i = 0; i < e.alias_count; ++i) {
    if (e.aliases[i].index < e.count) groups[e.aliases[i].index].push_back(e.aliases[i].text);
  }
  return accepted_list(std::move(groups));
}

bool value_single_entry(Source& s) {
  if (s.is_text()) return true;
  const auto start = s.mark();
  if (!s.begin_object()) return false;
  std::size_t n = 0;
  for (bool first = true; n < 2; first = false) {
    bool has = false;
    std::string_view key;
    if (!s.next_key(has, key, first)) return false;
    if (!has) break;
    ++n;
    if (!s.skip_value()) return false;
  }
  s.reset(start);
  if (n != 1) return single_key_error(s);
  s.peek();
  return true;
}

bool read_enum(Source& s, std::size_t& index, const EnumNames& e) {
  Kind k = s.peek();
  if (k == Kind::String) {
    std::string_view name;
    if (!s.read_str(name)) return false;
    int i = match_enum(e, name);
    if (i < 0) return s.fail(msg::unknown_variant(name, enum_accepted(e)));
    index = static_cast<std::size_t>(i);
    return true;
  }
  if (k == Kind::Object) {
    if (!value_single_entry(s) || !s.begin_object()) return false;
    bool has = false;
    std::string_view key;
    if (!s.next_key(has, key, true)) return false;
    if (!has) return single_key_error(s);
    int i = match_enum(e, key);
    if (i < 0) return s.fail(msg::unknown_variant(key, enum_accepted(e)));
    Kind content = s.peek();
    if (content != Kind::Null) return s.fail_type(content, "unit");
    if (!s.read_null()) return false;
    if (!s.next_key(has, key, false)) return false;
    if (has) return single_key_error(s);
    index = static_cast<std::size_t>(i);
    return true;
  }
  return s.fail_type(k, "string or map");
}

}  // namespace qv::json::detail
