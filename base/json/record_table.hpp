// The builder of a record's table (record.hpp): include it in the ONE .cpp
// that holds the record's QV_JSON_RECORD line, nowhere else.
//
//   #include "base/json/record_table.hpp"
//   QV_JSON_RECORD(qv::market::TickerInfo);
//   QV_JSON_RECORD(qv::market::MarketConfig);
//
// The line stands at global scope, after the record's Record<T>
// specialization. Field values are read and written by their codecs; the
// functions that depend only on the member type and codec (most of them) are
// shared by every record that has such a field.
#pragma once

#include "base/json/lenient.hpp"
#include "base/json/record.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <string>
#include <utility>

namespace qv::json {

namespace detail {

template <class C, class M>
bool read_member(Source& s, void* m) {
  return read_with<C>(s, *static_cast<M*>(m));
}

template <class C, class M>
void write_member(Writer& w, const void* m) {
  write_with<C>(w, *static_cast<const M*>(m));
}

template <class M>
void reset_member(void* m) {
  static_cast<M*>(m)->reset();
}

template <class T>
const T& initial_record() {
  static const T initial{};
  return initial;
}

// The functions of field I of record T that depend on the field itself (its
// default, its fallback).
template <class T, std::size_t I>
struct FieldFns {
  using R = Record<T>;
  using F = std::remove_cvref_t<std::tuple_element_t<I, std::remove_cvref_t<decltype(R::fields)>>>;
  using C = typename F::codec;
  using M = typename F::member_type;
  using P = typename F::policy_type;
  static constexpr const F& field() { return std::get<I>(R::fields); }

  static constexpr bool kKeepsInitializer = std::is_same_v<P, policy::Defaulted<policy::KeepInitializer>> ||
                                            std::is_same_v<P, policy::Defaulted<policy::OmitAtInitializer>>;

  // The value a missing field takes (defaulted and tolerant fields).
  static M default_value() {
    if constexpr (kKeepsInitializer) {
      return M(initial_record<T>().*(field().member));
    } else if constexpr (PolicyTraits<P>::kTolerant) {
      return make_fallback<M>(field().policy.fallback);
    } else {
      return make_fallback<M>(field().policy.value);
    }
  }

  static void set_default(void* m) { *static_cast<M*>(m) = default_value(); }

  static bool at_default(const void* m) { return *static_cast<const M*>(m) == initial_record<T>().*(field().member); }

  // A fallback taken is logged under "Record.key".
  static bool read_tolerant(Source& s, void* m) {
    static const std::string where = std::string(R::name) + "." + std::string(field().key);
    return read_or_fallback<C>(s, *static_cast<M*>(m), field().policy.fallback, where);
  }

  // A non-finite float of a field with a default is written as the default
  // (noted in the log once per field).
  static void write_finite(Writer& w, const void* m) {
    const M& v = *static_cast<const M*>(m);
    if (std::isfinite(v)) return write_with<C>(w, v);
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true, std::memory_order_relaxed)) record::note_non_finite(R::name, field().key);
    write_with<C>(w, default_value());
  }

  // null in a float field with a default reads as the default: earlier
  // writers wrote a non-finite float as null.
  static bool read_null_as_default(Source& s, void* m) {
    const Kind k = s.peek();
    if (k == Kind::Error) return false;
    if (k != Kind::Null) return read_with<C>(s, *static_cast<M*>(m));
    if (!s.read_null()) return false;
    *static_cast<M*>(m) = default_value();
    return true;
  }

  static FieldEntry entry(const T& probe) {
    FieldEntry e;
    const F& f = field();
    e.key = f.key;
    e.packed = pack_key(f.key);
    if (is_plain_text(f.key)) e.flags |= FieldEntry::kPlainKey;
    e.offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*(f.member))) -
                                        reinterpret_cast<const char*>(&probe));
    if constexpr (PolicyTraits<P>::kRequiredKey) e.flags |= FieldEntry::kRequiredKey;
    if constexpr (PolicyTraits<P>::kRequiredElement) e.flags |= FieldEntry::kRequiredElement;
    if constexpr (std::is_same_v<P, policy::Defaulted<policy::OmitAtInitializer>>) {
      e.flags |= FieldEntry::kOmitAtDefault;
      e.at_default = &at_default;
    }
    if constexpr (PolicyTraits<P>::kOptional) {
      e.read = &read_member<OptionalOf<C>, M>;
      e.write = &write_member<OptionalOf<C>, M>;
      e.set_default = &reset_member<M>;
    } else {
      if constexpr (PolicyTraits<P>::kTolerant) {
        e.read = &read_tolerant;
      } else if constexpr (std::is_same_v<C, Auto> && std::is_floating_point_v<M> &&
                           !std::is_same_v<P, policy::Required>) {
        e.read = &read_null_as_default;
      } else {
        e.read = &read_member<C, M>;
      }
      if constexpr (std::is_same_v<C, Auto> && std::is_floating_point_v<M> &&
                    !std::is_same_v<P, policy::Required>) {
        e.write = &write_finite;
      } else {
        e.write = &write_member<C, M>;
      }
      if constexpr (!kKeepsInitializer && !std::is_same_v<P, policy::Required>) e.set_default = &set_default;
    }
    return e;
  }
};

template <class T>
void reset_record(void* r) {
  *static_cast<T*>(r) = T{};
}

template <class T>
struct TableOf {
  using R = Record<T>;
  static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(R::fields)>>;
  static_assert(N <= 256, "records hold at most 256 fields");
  static_assert(
      [] {
        constexpr auto keys = []<std::size_t... I>(std::index_sequence<I...>) {
          return std::array<std::string_view, N>{std::get<I>(R::fields).key...};
        }(std::make_index_sequence<N>{});
        for (std::size_t i = 0; i < N; ++i) {
          for (std::size_t j = i + 1; j < N; ++j) {
            if (keys[i] == keys[j]) return false;
          }
        }
        return true;
      }(),
      "a record declares each key once");

  std::array<FieldEntry, N> fields;
  RecordTable table;

  TableOf() {
    {
      const T probe{};
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        static_assert((std::is_base_of_v<typename FieldFns<T, I>::F::owner, T> && ...),
                      "every field is a member of the record");
        fields = {FieldFns<T, I>::entry(probe)...};
      }(std::make_index_sequence<N>{});
    }
    table.name = R::name;
    table.fields = fields.data();
    table.count = N;
    if constexpr (requires { R::deny_unknown; }) table.deny_unknown = static_cast<bool>(R::deny_unknown);
    if constexpr (requires { R::surplus_message; }) table.surplus_message = R::surplus_message;
    table.reset = &reset_record<T>;
  }
};

}  // namespace detail

template <class T>
const RecordTable& record_table() {
  static const detail::TableOf<T> t;
  return t.table;
}

}  // namespace qv::json

// Compiles the table of the record type given (at global scope).
#define QV_JSON_RECORD(...) template const ::qv::json::RecordTable& ::qv::json::record_table<__VA_ARGS__>()
