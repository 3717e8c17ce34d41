// The key table of the root record of "saved-state.json": one entry per key
// (read, write, reset to default, whether it is left out, equality), in the
// written order. The table is built in two units, each instantiating the
// codecs of its keys' records, so that neither takes long to compile;
// state.cpp joins them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state/state.hpp"
#include "base/json/equal.hpp"
#include "base/json/finite.hpp"
#include "base/json/json.hpp"

namespace qv::app::detail {

// --- value forms of the root record --------------------------------------------

// The quick timeframes: a list of timeframe names (strings or {"M5": null}),
// any length; an empty list is the default six. Anything else fails with the
// one text of the untagged form.
struct QuickTimeframes {
  static bool read(json::Source& s, std::vector<market::Timeframe>& out) {
    const auto at = s.here();
    const auto mark = s.mark();
    s.hold();
    std::vector<market::Timeframe> list;
    const bool ok = json::read_with<json::ListOf<>>(s, list);
    s.release();
    if (!ok) {
      s.reset(mark);
      s.clear_error();
      if (!s.skip_value()) return false;  // malformed text keeps its own error
      return s.fail_at(at, "data did not match any variant of untagged enum Compat");
    }
    out = list.empty() ? default_quick_timeframes() : std::move(list);
    return true;
  }
  static void write(json::Writer& w, const std::vector<market::Timeframe>& v) {
    json::write_with<json::ListOf<>>(w, v);
  }
};

// A free-form value kept as read.
struct KeptFreeValue {
  static bool read(json::Source& s, nlohmann::json& out) { return json::read_free(s, out); }
  static void write(json::Writer& w, const nlohmann::json& v) { json::write_free(w, v); }
};

// The favourite indicators are kept as read: a list of any values.
struct KeptList {
  static bool read(json::Source& s, nlohmann::json& out) {
    const json::Kind k = s.peek();
    if (k != json::Kind::Array) {
      if (k == json::Kind::Error) return false;
      return s.fail_type(k, "a sequence");
    }
    return json::read_free(s, out);
  }
  static void write(json::Writer& w, const nlohmann::json& v) { json::write_free(w, v); }
};

inline bool remembers_nothing(const nlohmann::json& v) {
  return v.is_null() || ((v.is_array() || v.is_object()) && v.empty());
}

// --- the key table --------------------------------------------------------------

// When a key is left out of the file.
enum class KeyOmit : std::uint8_t {
  Never,
  WhenNone,     // an optional without a value
  WhenEmpty,    // an empty list
  WhenNothing,  // a free-form value that is null, [] or {}
};

struct StateKeyEntry {
  std::string_view key;
  bool (*read)(json::Source& s, State& st);
  void (*write)(json::Writer& w, const State& st);
  void (*reset)(State& st);
  bool (*omitted)(const State& st);
  bool (*equal)(const State& a, const State& b);
};

inline const State& default_root_state() {
  static const State kDefault;
  return kDefault;
}

// Whether the member of `st` is left out of the file.
template <auto Member, KeyOmit O>
bool left_out(const State& st) {
  const auto& v = st.*Member;
  if constexpr (O == KeyOmit::WhenNone) {
    return !v.has_value();
  } else if constexpr (O == KeyOmit::WhenEmpty) {
    return v.empty();
  } else if constexpr (O == KeyOmit::WhenNothing) {
    return remembers_nothing(v);
  } else {
    return false;
  }
}

template <auto Member, KeyOmit O = KeyOmit::Never, class C = json::Auto>
constexpr StateKeyEntry state_key(std::string_view key) {
  return {
      key,
      [](json::Source& s, State& st) { return json::read_with<C>(s, st.*Member); },
      [](json::Writer& w, const State& st) { json::write_with<C>(w, st.*Member); },
      [](State& st) { st.*Member = default_root_state().*Member; },
      &left_out<Member, O>,
      [](const State& a, const State& b) {
        using M = std::remove_cvref_t<decltype(a.*Member)>;
        if constexpr (std::is_same_v<M, std::vector<OpenWorkspaceTab>>) {
          // Tabs compare with their kept unknown keys, which their fields leave out.
          return a.*Member == b.*Member;
        } else if constexpr (O == KeyOmit::WhenNothing) {
          // Values that are not written compare equal: they read back as the default.
          const bool out_a = left_out<Member, O>(a);
          const bool out_b = left_out<Member, O>(b);
          if (out_a || out_b) return out_a && out_b;
          return json::field_equal(a.*Member, b.*Member);
        } else {
          return json::field_equal(a.*Member, b.*Member);
        }
      },
  };
}


const std::array<StateKeyEntry, 28>& front_state_keys();  // keys 0..27
const std::array<StateKeyEntry, 13>& back_state_keys();   // keys 28..40

}  // namespace qv::app::detail
