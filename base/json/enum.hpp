// Enumerations.
//
// Data-less enumerations (a C++ enum whose values are 0..N-1 in declaration
// order) declare their names, and optionally read-only aliases:
//
//   template <> struct qv::json::Enum<Timeframe> {
//     static constexpr std::string_view name = "Timeframe";
//     static constexpr std::array<std::string_view, 19> names{"MS100", "MS200", ...};
//     static constexpr std::array<Alias<Timeframe>, 0> aliases{};   // optional
//   };
//
// Written as the name string; read from the string or from a one-key object
// whose value is null ({"M1": null}).
//
// Enumerations with payloads are a std::variant (alternative i is variant i)
// with a Variant<V> declaration:
//
//   template <> struct qv::json::Variant<PushFrequency> {   // std::variant<ServerDefault, Timeframe>
//     static constexpr std::string_view name = "PushFrequency";
//     static constexpr auto alternatives = std::make_tuple(unit("ServerDefault"), newtype("Custom"));
//   };
//
// Alternatives: unit("X") (an empty struct: written "X"), newtype<C>("X") (a
// payload read and written with codec C: {"X": payload}), struct_variant("X")
// (a Record type, object form only: {"X": {fields}}); .alias("Y") adds a
// read-only alias; .with_array_body() lets a struct variant's body be the
// array form too ({"X": [fields]}; its errors then name the record, so name it
// "variant E::X" to read "struct variant E::X with N elements"). Tagging, by the declaration:
//   (nothing)                               externally tagged, as above
//   static constexpr std::string_view tag = "kind";
//                                           internally tagged: {"kind": "X", fields...},
//                                           the tag anywhere in the object; payloads are
//                                           records (or unit)
//   static constexpr bool untagged = true;  untagged: each alternative is tried in
//                                           order on the same value; unit matches null
#pragma once

#include "base/json/codec.hpp"
#include "base/json/record.hpp"
#include "base/panic.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qv::json {

template <class E>
struct Alias {
  std::string_view text;
  E value;
};

template <class E>
struct Enum {};

template <class E>
concept IsEnum = std::is_enum_v<E> && requires {
  { Enum<E>::name } -> std::convertible_to<std::string_view>;
  Enum<E>::names;
};

namespace detail {

inline bool same_text(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Accepted texts of an enumeration in error order: the variants in
// declaration order, each variant's texts in ascending byte order.
inline std::string accepted_list(std::vector<std::vector<std::string_view>> groups) {
  std::vector<std::string_view> all;
  for (auto& g : groups) {
    std::sort(g.begin(), g.end());
    all.insert(all.end(), g.begin(), g.end());
  }
  return msg::one_of(all.data(), all.size());
}

inline bool single_key_error(Source& s) { return s.fail(msg::invalid_value("map", msg::kSingleKeyMap)); }

// A data-less enumeration as data, read by one function (enum.cpp).
struct EnumAlias {
  std::string_view text;
  std::size_t index;
};
struct EnumNames {
  std::string_view name;
  const std::string_view* names;
  std::size_t count;
  const EnumAlias* aliases;
  std::size_t alias_count;
};
// The index of the variant a text names (names, then aliases), or -1.
int match_enum(const EnumNames& e, std::string_view text) noexcept;
std::string enum_accepted(const EnumNames& e);
// From a parsed value, the object form must hold exactly one member ("invalid
// value: map, expected map with a single key"), checked before its key is
// looked up; the source is left at the object. Text is read in one pass and
// checks the members as it meets them.
bool value_single_entry(Source& s);
// The name string, or a one-key object whose value is null.
bool read_enum(Source& s, std::size_t& index, const EnumNames& e);

}  // namespace detail

template <class E>
struct EnumCodec {
  using D = Enum<E>;
  static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(D::names)>>;

  static constexpr auto aliases() {
    if constexpr (requires { D::aliases; }) {
      return D::aliases;
    } else {
      return std::array<Alias<E>, 0>{};
    }
  }
  static constexpr std::size_t NA = aliases().size();
  static constexpr std::array<detail::EnumAlias, NA> kAliases = [] {
    std::array<detail::EnumAlias, NA> a{};
    for (std::size_t i = 0; i < NA; ++i) a[i] = {aliases()[i].text, static_cast<std::size_t>(aliases()[i].value)};
    return a;
  }();
  static constexpr detail::EnumNames kNames{D::name, D::names.data(), N, kAliases.data(), NA};

  static bool match(std::string_view text, E& out) noexcept {
    int i = detail::match_enum(kNames, text);
    if (i < 0) return false;
    out = static_cast<E>(i);
    return true;
  }

  static std::string accepted() { return detail::enum_accepted(kNames); }

  static std::string_view text(E v) {
    auto i = static_cast<std::size_t>(v);
    if (i >= N) panicf("enumeration {} holds the undeclared value {}", D::name, i);
    return D::names[i];
  }

  static bool read(Source& s, E& out) {
    std::size_t i = 0;
    if (!detail::read_enum(s, i, kNames)) return false;
    out = static_cast<E>(i);
    return true;
  }

  static constexpr bool kPlainNames = [] {
    for (std::string_view n : D::names) {
      if (!is_plain_text(n)) return false;
    }
    return true;
  }();

  static void write(Writer& w, E v) {
    if constexpr (kPlainNames) {
      w.plain_string(text(v));
    } else {
      w.string(text(v));
    }
  }
};

template <IsEnum E>
struct Codec<E> : EnumCodec<E> {};

// Enumeration names as map keys.
template <IsEnum E>
struct MapKey<E> {
  static bool read(Source& s, std::string_view key, E& out) {
    if (!EnumCodec<E>::match(key, out)) return s.fail(msg::unknown_variant(key, EnumCodec<E>::accepted()));
    return true;
  }
  static std::string_view text(E v) { return EnumCodec<E>::text(v); }
};

// --- enumerations with payloads ---------------------------------------------------

enum class AltKind : std::uint8_t { Unit, Newtype, Struct };

template <AltKind K, class C, std::size_t NA>
struct Alternative {
  static constexpr AltKind kind = K;
  using codec = C;
  std::string_view name;
  std::array<std::string_view, NA> aliases{};
  bool array_body = false;  // a struct variant's body may be the array form

  constexpr Alternative<K, C, NA + 1> alias(std::string_view a) const {
    Alternative<K, C, NA + 1> r{name, {}, array_body};
    for (std::size_t i = 0; i < NA; ++i) r.aliases[i] = aliases[i];
    r.aliases[NA] = a;
    return r;
  }
  // The struct variant's body is read in the object or the array form
  // ({"X": {fields}} or {"X": [fields]}); written as the object.
  constexpr Alternative with_array_body() const {
    static_assert(K == AltKind::Struct, "only struct variants have a record body");
    Alternative r = *this;
    r.array_body = true;
    return r;
  }
  bool matches(std::string_view text) const noexcept {
    if (detail::same_text(name, text)) return true;
    for (auto a : aliases) {
      if (detail::same_text(a, text)) return true;
    }
    return false;
  }
};

constexpr Alternative<AltKind::Unit, Auto, 0> unit(std::string_view name) { return {name, {}}; }
template <class C = Auto>
constexpr Alternative<AltKind::Newtype, C, 0> newtype(std::string_view name) {
  return {name, {}};
}
constexpr Alternative<AltKind::Struct, Auto, 0> struct_variant(std::string_view name) { return {name, {}}; }

template <class V>
struct Variant {};

namespace detail {
template <class V>
struct IsStdVariant : std::false_type {};
template <class... Ts>
struct IsStdVariant<std::variant<Ts...>> : std::true_type {};
}  // namespace detail

template <class V>
concept IsVariant = detail::IsStdVariant<V>::value && requires {
  { Variant<V>::name } -> std::convertible_to<std::string_view>;
  Variant<V>::alternatives;
};

template <class V>
struct VariantCodec {
  using D = Variant<V>;
  using Alts = std::remove_cvref_t<decltype(D::alternatives)>;
  static constexpr std::size_t N = std::tuple_size_v<Alts>;
  static_assert(N == std::variant_size_v<V>, "one alternative per variant type, in order");

  enum class Tagging { External, Internal, Untagged };
  static constexpr Tagging kTagging = [] {
    if constexpr (requires { D::tag; }) {
      return Tagging::Internal;
    } else if constexpr (requires { D::untagged; }) {
      return D::untagged ? Tagging::Untagged : Tagging::External;
    } else {
      return Tagging::External;
    }
  }();

  template <std::size_t I>
  using AltAt = std::remove_cvref_t<std::tuple_element_t<I, Alts>>;
  template <std::size_t I>
  using TypeAt = std::variant_alternative_t<I, V>;

  static int match(std::string_view text) noexcept {
    int found = -1;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((std::get<I>(D::alternatives).matches(text) ? (found = static_cast<int>(I), true) : false) || ...);
    }(std::make_index_sequence<N>{});
    return found;
  }

  static std::string accepted() {
    std::vector<std::vector<std::string_view>> groups;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (
          [&] {
            const auto& a = std::get<I>(D::alternatives);
            std::vector<std::string_view> g{a.name};
            g.insert(g.end(), a.aliases.begin(), a.aliases.end());
            groups.push_back(std::move(g));
          }(),
          ...);
    }(std::make_index_sequence<N>{});
    return detail::accepted_list(std::move(groups));
  }

  // Runs f.template operator()<I>() for the runtime index idx.
  template <class F>
  static bool with_index(std::size_t idx, F&& f) {
    bool ok = false;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((idx == I ? (ok = f.template operator()<I>(), true) : false) || ...);
    }(std::make_index_sequence<N>{});
    return ok;
  }

  static bool read(Source& s, V& out) {
    if constexpr (kTagging == Tagging::External) {
      return read_external(s, out);
    } else if constexpr (kTagging == Tagging::Internal) {
      return read_internal(s, out);
    } else {
      return read_untagged(s, out);
    }
  }

  static void write(Writer& w, const V& v) {
    if (v.valueless_by_exception()) panicf("enumeration {} holds no value", D::name);
    with_index(v.index(), [&]<std::size_t I>() {
      write_alt<I>(w, std::get<I>(v));
      return true;
    });
  }

  // --- externally tagged ---

  static bool read_external(Source& s, V& out) {
    Kind k = s.peek();
    if (k == Kind::String) {
      std::string_view name;
      if (!s.read_str(name)) return false;
      int idx = match(name);
      if (idx < 0) return s.fail(msg::unknown_variant(name, accepted()));
      return with_index(static_cast<std::size_t>(idx), [&]<std::size_t I>() {
        constexpr AltKind kind = AltAt<I>::kind;
        if constexpr (kind == AltKind::Unit) {
          out.template emplace<I>();
          return true;
        } else if constexpr (kind == AltKind::Newtype) {
          return s.fail(msg::invalid_type(msg::kUnitVariant, "newtype variant"));
        } else {
          return s.fail(msg::invalid_type(msg::kUnitVariant, "struct variant"));
        }
      });
    }
    if (k == Kind::Object) {
      if (!detail::value_single_entry(s) || !s.begin_object()) return false;
      bool has = false;
      std::string_view key;
      if (!s.next_key(has, key, true)) return false;
      if (!has) return detail::single_key_error(s);
      int idx = match(key);
      if (idx < 0) return s.fail(msg::unknown_variant(key, accepted()));
      bool ok = with_index(static_cast<std::size_t>(idx), [&]<std::size_t I>() {
        constexpr AltKind kind = AltAt<I>::kind;
        if constexpr (kind == AltKind::Unit) {
          Kind content = s.peek();
          if (content != Kind::Null) return s.fail_type(content, "unit");
          if (!s.read_null()) return false;
          out.template emplace<I>();
          return true;
        } else if constexpr (kind == AltKind::Newtype) {
          out.template emplace<I>();
          return read_with<typename AltAt<I>::codec>(s, std::get<I>(out));
        } else {
          constexpr bool object_only = !std::get<I>(D::alternatives).array_body;
          out.template emplace<I>();
          return RecordCodec<TypeAt<I>>::read_shape(s, std::get<I>(out), object_only, "struct variant");
        }
      });
      if (!ok) return false;
      if (!s.next_key(has, key, false)) return false;
      if (has) return detail::single_key_error(s);
      return true;
    }
    return s.fail_type(k, "string or map");
  }

  // --- internally tagged ---

  static bool read_internal(Source& s, V& out) {
    constexpr std::string_view tag = D::tag;
    Kind k = s.peek();
    if (k != Kind::Object) return s.fail_type(k, fmt::format("internally tagged enum {}", D::name));
    auto start = s.mark();
    if (!s.begin_object()) return false;
    bool has = false;
    std::string_view key;
    if (!s.next_key(has, key, true)) return false;
    if (!has) return s.fail(msg::missing_field(tag));
    if (key == tag) {
      // The common case: the tag comes first, the body is read in the same pass.
      int idx = -1;
      if (!read_tag(s, idx)) return false;
      detail::ExtraKey extra{tag, true};
      return read_body(s, out, static_cast<std::size_t>(idx), false, &extra);
    }
    // The tag stands later: find it, then read the object again as the body.
    int idx = -1;
    if (!s.skip_value()) return false;
    for (;;) {
      if (!s.next_key(has, key, false)) return false;
      if (!has) break;
      if (key == tag) {
        if (idx >= 0) return s.fail(msg::duplicate_field(tag));
        if (!read_tag(s, idx)) return false;
      } else if (!s.skip_value()) {
        return false;
      }
    }
    if (idx < 0) return s.fail(msg::missing_field(tag));
    s.reset(start);
    s.peek();
    if (!s.begin_object()) return false;
    detail::ExtraKey extra{tag, false};
    return read_body(s, out, static_cast<std::size_t>(idx), true, &extra);
  }

  static bool read_tag(Source& s, int& idx) {
    std::string_view name;
    if (!s.read_str(name, "variant identifier")) return false;
    idx = match(name);
    if (idx < 0) return s.fail(msg::unknown_variant(name, accepted()));
    return true;
  }

  static bool read_body(Source& s, V& out, std::size_t idx, bool first, detail::ExtraKey* extra) {
    return with_index(idx, [&]<std::size_t I>() {
      constexpr AltKind kind = AltAt<I>::kind;
      if constexpr (kind == AltKind::Unit) {
        // Other members are skipped (they must still be well-formed).
        out.template emplace<I>();
        for (bool f = first;; f = false) {
          bool has = false;
          std::string_view key;
          if (!s.next_key(has, key, f)) return false;
          if (!has) return true;
          if (key == extra->key) {
            if (extra->seen) return s.fail(msg::duplicate_field(key));
            extra->seen = true;
          }
          if (!s.skip_value()) return false;
        }
      } else {
        static_assert(IsRecord<TypeAt<I>>, "internally tagged payloads are records");
        out.template emplace<I>();
        return RecordCodec<TypeAt<I>>::read_members(s, std::get<I>(out), first, extra);
      }
    });
  }

  // --- untagged ---

  static bool read_untagged(Source& s, V& out) {
    Kind k = s.peek();
    if (k == Kind::Error) return false;
    auto at = s.anchor();
    auto start = s.mark();
    // The value must be well-formed before any alternative is tried.
    if (!s.skip_value()) return false;
    auto after = s.mark();
    bool matched = false;
    s.hold();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((matched = try_untagged<I>(s, out, start)) || ...);
    }(std::make_index_sequence<N>{});
    s.release();
    if (matched) return true;
    s.reset(after);
    return s.fail_at(at, fmt::format("data did not match any variant of untagged enum {}", D::name));
  }

  template <std::size_t I>
  static bool try_untagged(Source& s, V& out, Source::Mark start) {
    s.reset(start);
    bool ok = false;
    constexpr AltKind kind = AltAt<I>::kind;
    if constexpr (kind == AltKind::Unit) {
      if (s.peek() == Kind::Null) {
        ok = s.read_null();
        if (ok) out.template emplace<I>();
      }
    } else if constexpr (kind == AltKind::Newtype) {
      out.template emplace<I>();
      ok = read_with<typename AltAt<I>::codec>(s, std::get<I>(out));
    } else {
      out.template emplace<I>();
      ok = RecordCodec<TypeAt<I>>::read(s, std::get<I>(out));
    }
    if (!ok) s.clear_error();
    return ok;
  }

  // --- writing ---

  // Variant names and the tag are known when the program is built, so most
  // need no escape scan.
  static void write_name(Writer& w, std::string_view name, bool plain) {
    if (plain) {
      w.plain_string(name);
    } else {
      w.string(name);
    }
  }
  static void write_name_key(Writer& w, std::string_view name, bool plain) {
    if (plain) {
      w.plain_key(name);
    } else {
      w.key(name);
    }
  }

  template <std::size_t I>
  static void write_alt(Writer& w, const TypeAt<I>& payload) {
    using A = AltAt<I>;
    const auto& alt = std::get<I>(D::alternatives);
    constexpr bool kPlainName = is_plain_text(std::get<I>(D::alternatives).name);
    if constexpr (kTagging == Tagging::External) {
      if constexpr (A::kind == AltKind::Unit) {
        write_name(w, alt.name, kPlainName);
      } else {
        w.begin_object();
        write_name_key(w, alt.name, kPlainName);
        if constexpr (A::kind == AltKind::Newtype) {
          write_with<typename A::codec>(w, payload);
        } else {
          RecordCodec<TypeAt<I>>::write(w, payload);
        }
        w.end_object();
      }
    } else if constexpr (kTagging == Tagging::Internal) {
      w.begin_object();
      constexpr bool kPlainTag = is_plain_text(D::tag);
      write_name_key(w, D::tag, kPlainTag);
      write_name(w, alt.name, kPlainName);
      if constexpr (A::kind != AltKind::Unit) RecordCodec<TypeAt<I>>::write_members(w, payload);
      w.end_object();
    } else {
      if constexpr (A::kind == AltKind::Unit) {
        w.null();
      } else if constexpr (A::kind == AltKind::Newtype) {
        write_with<typename A::codec>(w, payload);
      } else {
        RecordCodec<TypeAt<I>>::write(w, payload);
      }
    }
  }
};

template <IsVariant V>
struct Codec<V> : VariantCodec<V> {};

}  // namespace qv::json
