// Records: one declaration (Record<T>) drives the reader of both sources and
// both forms (object and array) and every writer. See json.hpp for the
// declaration form and its example.
//
// Field policies:
//   required(key, &T::m)                 missing key: "missing field `key`";
//                                        missing array element: "invalid length
//                                        {index}, expected struct T with N elements"
//   defaulted(key, &T::m)                missing: the value of m in T{} (the
//                                        member initializer)
//   defaulted(key, &T::m, v)             missing: v (a value, or a function
//                                        called for each use: +[] { return ...; })
//   omitted_at_default(key, &T::m)       read as defaulted(key, &T::m); written
//                                        only when m differs from its initializer
//                                        value (an optional that is none, a JSON
//                                        value that is null: the key is left out)
//   optional(key, &T::m)                 m is std::optional: null, a missing key
//                                        or a missing element give none
//   nullable(key, &T::m)                 m is std::optional: null or a missing
//                                        key give none; a missing array element
//                                        is a length error
//   tolerant(key, &T::m, fallback)       read strictly from a whole value (from
//                                        text: parsed into a value first; a
//                                        syntax error still fails); any other
//                                        failure gives the fallback, all or
//                                        nothing. The key is required.
//   tolerant_defaulted(key, &T::m, fb)   the same, and a missing key or element
//                                        gives the fallback as well
// Each takes the field's codec as an optional first template argument:
// required<FloatText>("p", &Trade::price).
//
// Writing: every key in declaration order; none as null. A non-finite value
// of a defaulted or tolerant float field (default codec) is written as the
// field's default / fallback; other non-finite floats as the writer says
// (writer.hpp).
#pragma once

#include "base/json/codec.hpp"
#include "base/json/lenient.hpp"

#include <bitset>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qv::json {

// Specialize for each record type:
//   static constexpr std::string_view name;   // "struct {name}" in errors
//   static constexpr auto fields = std::make_tuple(required(...), ...);
template <class T>
struct Record {};

template <class T>
concept IsRecord = requires {
  { Record<T>::name } -> std::convertible_to<std::string_view>;
  Record<T>::fields;
};

namespace policy {
struct Required {};
struct KeepInitializer {};
struct OmitAtInitializer {};
template <class D>
struct Defaulted {
  D value;
};
struct Optional {};
struct Nullable {};
template <class F, bool MissingGivesFallback>
struct Tolerant {
  F fallback;
};
}  // namespace policy

template <class C, class O, class M, class P>
struct Field {
  using codec = C;
  using owner = O;
  using member_type = M;
  using policy_type = P;
  std::string_view key;
  M O::*member;
  P policy;
};

template <class C = Auto, class O, class M>
constexpr auto required(std::string_view key, M O::*member) {
  return Field<C, O, M, policy::Required>{key, member, {}};
}

template <class C = Auto, class O, class M>
constexpr auto defaulted(std::string_view key, M O::*member) {
  return Field<C, O, M, policy::Defaulted<policy::KeepInitializer>>{key, member, {{}}};
}

template <class C = Auto, class O, class M, class D>
constexpr auto defaulted(std::string_view key, M O::*member, D value) {
  return Field<C, O, M, policy::Defaulted<D>>{key, member, {value}};
}

template <class C = Auto, class O, class M>
constexpr auto omitted_at_default(std::string_view key, M O::*member) {
  return Field<C, O, M, policy::Defaulted<policy::OmitAtInitializer>>{key, member, {{}}};
}

namespace detail {
template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <class C = Auto, class O, class M>
constexpr auto optional(std::string_view key, M O::*member) {
  static_assert(detail::IsStdOptional<M>::value, "optional fields hold a std::optional");
  return Field<C, O, M, policy::Optional>{key, member, {}};
}

template <class C = Auto, class O, class M>
constexpr auto nullable(std::string_view key, M O::*member) {
  static_assert(detail::IsStdOptional<M>::value, "nullable fields hold a std::optional");
  return Field<C, O, M, policy::Nullable>{key, member, {}};
}

template <class C = Auto, class O, class M, class F>
constexpr auto tolerant(std::string_view key, M O::*member, F fallback) {
  return Field<C, O, M, policy::Tolerant<F, false>>{key, member, {fallback}};
}

template <class C = Auto, class O, class M, class F>
constexpr auto tolerant_defaulted(std::string_view key, M O::*member, F fallback) {
  return Field<C, O, M, policy::Tolerant<F, true>>{key, member, {fallback}};
}

namespace detail {

template <class P>
struct PolicyTraits {
  static constexpr bool kRequiredKey = false;
  static constexpr bool kRequiredElement = false;
  static constexpr bool kOptional = false;
  static constexpr bool kTolerant = false;
};
template <>
struct PolicyTraits<policy::Required> {
  static constexpr bool kRequiredKey = true;
  static constexpr bool kRequiredElement = true;
  static constexpr bool kOptional = false;
  static constexpr bool kTolerant = false;
};
template <>
struct PolicyTraits<policy::Optional> {
  static constexpr bool kRequiredKey = false;
  static constexpr bool kRequiredElement = false;
  static constexpr bool kOptional = true;
  static constexpr bool kTolerant = false;
};
template <>
struct PolicyTraits<policy::Nullable> {
  static constexpr bool kRequiredKey = false;
  static constexpr bool kRequiredElement = true;
  static constexpr bool kOptional = true;
  static constexpr bool kTolerant = false;
};
template <class F, bool Missing>
struct PolicyTraits<policy::Tolerant<F, Missing>> {
  static constexpr bool kRequiredKey = !Missing;
  static constexpr bool kRequiredElement = !Missing;
  static constexpr bool kOptional = false;
  static constexpr bool kTolerant = true;
};

// Keys of up to 8 bytes packed into one integer (little-endian, zero-filled),
// so that the key dispatch compares the length and then one integer.
constexpr std::uint64_t pack_key(std::string_view k) noexcept {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < k.size() && i < 8; ++i) v |= std::uint64_t(static_cast<unsigned char>(k[i])) << (8 * i);
  return v;
}

// The tag key of an internally tagged enumeration read through a record's
// members: skipped, and "duplicate field" when it appears twice.
struct ExtraKey {
  std::string_view key;
  bool seen;
};

}  // namespace detail

template <class T>
struct RecordCodec {
  using R = Record<T>;
  using Fields = std::remove_cvref_t<decltype(R::fields)>;
  static constexpr std::size_t N = std::tuple_size_v<Fields>;
  static_assert(N <= 256, "records hold at most 256 fields");

  template <std::size_t I>
  using FieldAt = std::remove_cvref_t<std::tuple_element_t<I, Fields>>;

  static constexpr std::array<std::string_view, N> kKeys = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, N>{std::get<I>(R::fields).key...};
  }(std::make_index_sequence<N>{});
  static constexpr std::array<std::uint64_t, N> kPacked = [] {
    std::array<std::uint64_t, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = detail::pack_key(kKeys[i]);
    return a;
  }();
  static_assert(
      [] {
        for (std::size_t i = 0; i < N; ++i) {
          for (std::size_t j = i + 1; j < N; ++j) {
            if (kKeys[i] == kKeys[j]) return false;
          }
        }
        return true;
      }(),
      "a record declares each key once");
  static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
    return (std::is_base_of_v<typename FieldAt<I>::owner, T> && ...);
  }(std::make_index_sequence<N>{}), "every field is a member of the record");

  // Records whose array form reports a surplus element with a fixed text of
  // their own declare `static constexpr std::string_view surplus_message =
  // "...";` (at the surplus element; otherwise "invalid length {total},
  // expected fewer elements in array").

  // Records that refuse unknown keys declare `static constexpr bool
  // deny_unknown = true;` ("unknown field `k`, expected `a` or `b`").
  static constexpr bool kDenyUnknown = [] {
    if constexpr (requires { R::deny_unknown; }) {
      return static_cast<bool>(R::deny_unknown);
    } else {
      return false;
    }
  }();

  static std::string struct_text() { return fmt::format("struct {}", R::name); }
  static std::string elements_text() {
    return fmt::format("struct {} with {} element{}", R::name, N, N == 1 ? "" : "s");
  }

  // Field number of a key, or -1. Length first, then the bytes.
  static int lookup(std::string_view key) noexcept {
    const std::size_t n = key.size();
    if (n <= 8) {
      std::uint64_t packed = 0;
      for (std::size_t i = 0; i < n; ++i) packed |= std::uint64_t(static_cast<unsigned char>(key[i])) << (8 * i);
      for (std::size_t i = 0; i < N; ++i) {
        if (kKeys[i].size() == n && kPacked[i] == packed) return static_cast<int>(i);
      }
      return -1;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (kKeys[i].size() == n && std::memcmp(kKeys[i].data(), key.data(), n) == 0) return static_cast<int>(i);
    }
    return -1;
  }

  // --- reading ---

  template <class Src>
  static bool read(Src& s, T& out) {
    return read_shape(s, out, false, {});
  }

  // object_only: struct-variant bodies take the object form only, with the
  // given expected text in their type error ("struct variant").
  template <class Src>
  static bool read_shape(Src& s, T& out, bool object_only, std::string_view expected) {
    Kind k = s.peek();
    if (k == Kind::Object) {
      if (!s.begin_object()) return false;
      out = T{};
      return read_members(s, out, true, nullptr);
    }
    if (k == Kind::Array && !object_only) {
      if (!s.begin_array()) return false;
      out = T{};
      return read_positional(s, out);
    }
    if (object_only) return s.fail_type(k, expected);
    return s.fail_type(k, struct_text());
  }

  // The members of an object already begun (first: no member read yet).
  template <class Src>
  static bool read_members(Src& s, T& out, bool first, detail::ExtraKey* extra) {
    std::bitset<N == 0 ? 1 : N> seen;
    for (;; first = false) {
      bool has = false;
      std::string_view key;
      if (!s.next_key(has, key, first)) return false;
      if (!has) break;
      int idx = lookup(key);
      if (idx < 0) {
        if constexpr (kDenyUnknown) {
          if (extra == nullptr || key != extra->key) {
            return s.fail(msg::unknown_field(key, msg::one_of(kKeys.data(), N)));
          }
        }
        if (extra != nullptr && key == extra->key) {
          if (extra->seen) return s.fail(msg::duplicate_field(key));
          extra->seen = true;
        }
        if (!s.skip_value()) return false;
        continue;
      }
      if (seen[static_cast<std::size_t>(idx)]) return s.fail(msg::duplicate_field(key));
      seen[static_cast<std::size_t>(idx)] = true;
      if (!dispatch_read(s, out, static_cast<std::size_t>(idx), std::make_index_sequence<N>{})) return false;
    }
    return complete_missing(s, out, seen, std::make_index_sequence<N>{});
  }

  template <class Src>
  static bool read_positional(Src& s, T& out) {
    bool ended = false;
    bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return ([&] {
        if (!ended) {
          bool has = false;
          if (!s.next_element(has, I == 0)) return false;
          if (has) return read_field<I>(s, out);
          ended = true;
        }
        return missing_element<I>(s, out);
      }() && ...);
    }(std::make_index_sequence<N>{});
    if (!ok) return false;
    if (ended) return true;
    bool has = false;
    if (!s.next_element(has, N == 0)) return false;
    if (has) {
      if constexpr (requires { R::surplus_message; }) {
        return s.fail_at(s.here(), std::string(R::surplus_message));
      } else {
        return fail_surplus(s, N);
      }
    }
    return true;
  }

  template <std::size_t I, class Src>
  static bool read_field(Src& s, T& out) {
    using F = FieldAt<I>;
    using C = typename F::codec;
    using P = typename F::policy_type;
    const F& f = std::get<I>(R::fields);
    auto& m = out.*(f.member);
    if constexpr (detail::PolicyTraits<P>::kOptional) {
      return read_with<OptionalOf<C>>(s, m);
    } else if constexpr (detail::PolicyTraits<P>::kTolerant) {
      return read_or_default<C>(s, m, f.policy.fallback);
    } else {
      return read_with<C>(s, m);
    }
  }

  template <class Src, std::size_t... I>
  static bool dispatch_read(Src& s, T& out, std::size_t idx, std::index_sequence<I...>) {
    bool ok = false;
    (void)((idx == I ? (ok = read_field<I>(s, out), true) : false) || ...);
    return ok;
  }

  // A key absent at the end of the object.
  template <std::size_t I, class Src>
  static bool missing_key(Src& s, T& out) {
    using F = FieldAt<I>;
    using P = typename F::policy_type;
    const F& f = std::get<I>(R::fields);
    if constexpr (detail::PolicyTraits<P>::kRequiredKey) {
      return s.fail(msg::missing_field(f.key));
    } else {
      apply_default<I>(out);
      return true;
    }
  }

  // A field after the end of the array form.
  template <std::size_t I, class Src>
  static bool missing_element(Src& s, T& out) {
    using F = FieldAt<I>;
    using P = typename F::policy_type;
    if constexpr (detail::PolicyTraits<P>::kRequiredElement) {
      return s.fail(msg::invalid_length(I, elements_text()));
    } else {
      apply_default<I>(out);
      return true;
    }
  }

  template <std::size_t I>
  static void apply_default(T& out) {
    using F = FieldAt<I>;
    using M = typename F::member_type;
    using P = typename F::policy_type;
    const F& f = std::get<I>(R::fields);
    auto& m = out.*(f.member);
    if constexpr (std::is_same_v<P, policy::Defaulted<policy::KeepInitializer>> ||
                  std::is_same_v<P, policy::Defaulted<policy::OmitAtInitializer>>) {
      // out started as T{}: the member already holds its initializer value.
    } else if constexpr (detail::PolicyTraits<P>::kOptional) {
      m.reset();
    } else if constexpr (detail::PolicyTraits<P>::kTolerant) {
      m = detail::make_fallback<M>(f.policy.fallback);
    } else {
      m = detail::make_fallback<M>(f.policy.value);
    }
  }

  template <class Src, class Seen, std::size_t... I>
  static bool complete_missing(Src& s, T& out, const Seen& seen, std::index_sequence<I...>) {
    return ((seen[I] || missing_key<I>(s, out)) && ...);
  }

  // --- writing ---

  template <class W>
  static void write(W& w, const T& v) {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }

  template <class W>
  static void write_members(W& w, const T& v) {
    if constexpr (N > 0) {
      [&]<std::size_t... I>(std::index_sequence<I...>) { (write_field<I>(w, v), ...); }(std::make_index_sequence<N>{});
    }
  }

  template <std::size_t I, class W>
  static void write_field(W& w, const T& v) {
    using F = FieldAt<I>;
    using C = typename F::codec;
    using M = typename F::member_type;
    using P = typename F::policy_type;
    const F& f = std::get<I>(R::fields);
    const auto& m = v.*(f.member);
    if constexpr (std::is_same_v<P, policy::Defaulted<policy::OmitAtInitializer>>) {
      static const T initial{};
      if (m == initial.*(f.member)) return;
    }
    w.key(f.key);
    if constexpr (detail::PolicyTraits<P>::kOptional) {
      write_with<OptionalOf<C>>(w, m);
    } else if constexpr (std::is_same_v<C, Auto> && std::is_floating_point_v<M> &&
                         !std::is_same_v<P, policy::Required>) {
      if (!std::isfinite(m)) {
        write_with<C>(w, default_value<I>());
      } else {
        write_with<C>(w, m);
      }
    } else {
      write_with<C>(w, m);
    }
  }

  // The value a missing field takes (defaulted and tolerant fields).
  template <std::size_t I>
  static auto default_value() {
    using F = FieldAt<I>;
    using M = typename F::member_type;
    using P = typename F::policy_type;
    const F& f = std::get<I>(R::fields);
    if constexpr (std::is_same_v<P, policy::Defaulted<policy::KeepInitializer>> ||
                  std::is_same_v<P, policy::Defaulted<policy::OmitAtInitializer>>) {
      static const T initial{};
      return M(initial.*(f.member));
    } else if constexpr (detail::PolicyTraits<P>::kTolerant) {
      return detail::make_fallback<M>(f.policy.fallback);
    } else {
      return detail::make_fallback<M>(f.policy.value);
    }
  }
};

template <IsRecord T>
struct Codec<T> : RecordCodec<T> {};

}  // namespace qv::json
