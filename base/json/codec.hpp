// Value kinds of the record layer: Codec<T> and the codec adapters.
//
// A codec is a type C with two static functions:
//
//   static bool read(Source& s, V& out);        // text or parsed value (source.hpp)
//   static void write(Writer& w, const V& v);   // text, length count or parsed value (writer.hpp)
//
// (They may be templates over the source and writer type: they are only ever
// called with Source and Writer, so each is compiled once.)
//
// read assigns the whole value on success (never relies on what `out` held).
// On failure it returns false with the source's error set. Codec<T> is the
// default codec of T; specialize it for your own types. Adapters take the
// codecs of their parts as template arguments, so that one FIELD can use
// another codec than its type's default, e.g.
//
//   required<ListOf<TupleOf<FloatText, FloatText>>>("b", &Depth::bids)
//
// Built in: bool, every integer width ("u8" ... "u64", "i8" ... "i64"; Usize
// for "usize"), double and float ("f64", "f32"), std::string, std::vector
// ("a sequence"), std::map / std::unordered_map with string or Enum keys
// ("a map"), std::optional (null is none), std::pair and std::tuple ("a tuple
// of size N"), std::array ("an array of length N"), nlohmann::json (free
// form), FloatText (a JSON string holding a decimal float), U64Text (a JSON
// string holding a decimal unsigned integer), FloatOrText (a number or a
// float text), FiniteFloat (a float that cannot narrow to ±inf; null is the
// default of a defaulted field), records
// (record.hpp), enumerations (enum.hpp).
#pragma once

#include "base/json/error.hpp"
#include "base/json/source.hpp"
#include "base/json/text_source.hpp"
#include "base/json/value_source.hpp"
#include "base/json/writer.hpp"
#include "base/numbers.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::json {

template <class T>
struct Codec;

// "The default codec of the value's type" (Codec<V>).
struct Auto {};

namespace detail {
template <class C, class V>
struct ResolveCodec {
  using type = C;
};
template <class V>
struct ResolveCodec<Auto, V> {
  using type = Codec<V>;
};
template <class>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

template <class C, class V>
using CodecFor = typename detail::ResolveCodec<C, V>::type;

template <class C = Auto, class V>
bool read_with(Source& s, V& out) {
  return CodecFor<C, V>::read(s, out);
}

template <class C = Auto, class V>
void write_with(Writer& w, const V& v) {
  CodecFor<C, V>::write(w, v);
}

// Reports surplus array elements: the source is at the first one (after
// next_element said has). Counts them (each must be well-formed) and fails
// with "invalid length {total}, expected fewer elements in array".
bool fail_surplus(Source& s, std::size_t consumed);

// --- scalars -------------------------------------------------------------------

template <>
struct Codec<bool> {
  template <class Src>
  static bool read(Src& s, bool& out) {
    return s.read_bool(out);
  }
  template <class W>
  static void write(W& w, bool v) {
    w.boolean(v);
  }
};

template <class I>
consteval std::string_view integer_word() {
  if constexpr (std::is_unsigned_v<I>) {
    if constexpr (sizeof(I) == 1) return "u8";
    if constexpr (sizeof(I) == 2) return "u16";
    if constexpr (sizeof(I) == 4) return "u32";
    if constexpr (sizeof(I) == 8) return "u64";
  } else {
    if constexpr (sizeof(I) == 1) return "i8";
    if constexpr (sizeof(I) == 2) return "i16";
    if constexpr (sizeof(I) == 4) return "i32";
    if constexpr (sizeof(I) == 8) return "i64";
  }
  return "integer";
}

// Integers: an integer literal in range. Out of range or negative for an
// unsigned type: invalid value; a fraction, an exponent or a non-number:
// invalid type. Word: the expected text ("u64", "usize", ...).
template <class I, class Word>
struct IntegerCodec {
  static_assert(std::is_integral_v<I> && sizeof(I) <= 8);
  template <class Src>
  static bool read(Src& s, I& out) {
    constexpr std::string_view word = Word::value;
    if constexpr (std::is_unsigned_v<I>) {
      std::uint64_t v = 0;
      if (!s.read_unsigned(v, word)) return false;
      if (v > std::numeric_limits<I>::max()) return s.fail(msg::invalid_value(msg::describe_unsigned(v), word));
      out = static_cast<I>(v);
    } else {
      std::int64_t v = 0;
      if (!s.read_signed(v, word)) return false;
      if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
        return s.fail(msg::invalid_value(msg::describe_signed(v), word));
      }
      out = static_cast<I>(v);
    }
    return true;
  }
  template <class W>
  static void write(W& w, I v) {
    if constexpr (std::is_unsigned_v<I>) {
      w.u64(v);
    } else {
      w.i64(v);
    }
  }
};

namespace detail {
template <class I>
struct IntegerWord {
  static constexpr std::string_view value = integer_word<I>();
};
struct UsizeWord {
  static constexpr std::string_view value = "usize";
};
template <class T>
concept PlainInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                       !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
                       !std::is_same_v<T, wchar_t>;
}  // namespace detail

template <detail::PlainInteger I>
struct Codec<I> : IntegerCodec<I, detail::IntegerWord<I>> {};

// A pointer-width count ("usize" in error texts); the value type is any
// unsigned integer, usually std::size_t or std::uint64_t.
struct Usize {
  template <class Src, class I>
  static bool read(Src& s, I& out) {
    return IntegerCodec<I, detail::UsizeWord>::read(s, out);
  }
  template <class W, class I>
  static void write(W& w, I v) {
    w.u64(v);
  }
};

// Floats: any JSON number (integers converted, nearest f32 for float); null
// and everything else refused.
template <>
struct Codec<double> {
  template <class Src>
  static bool read(Src& s, double& out) {
    return s.read_f64(out);
  }
  template <class W>
  static void write(W& w, double v) {
    w.f64(v);
  }
};

template <>
struct Codec<float> {
  template <class Src>
  static bool read(Src& s, float& out) {
    return s.read_f32(out);
  }
  template <class W>
  static void write(W& w, float v) {
    w.f32(v);
  }
};

// A float that always reads back: any JSON number, but a value that narrows
// to ±inf (1e39 for an f32) is "invalid value: floating point `1e39`,
// expected f32" instead of an infinity that no writer can spell. As the codec
// of a defaulted field (defaulted<FiniteFloat>("ratio", &T::ratio)), null
// reads as the field's default (earlier writers spelled a non-finite value
// null) and a non-finite value is written as the default (record_table.hpp).
struct FiniteFloat {
  template <class Src, class F>
  static bool read(Src& s, F& out) {
    static_assert(std::is_same_v<F, double> || std::is_same_v<F, float>);
    auto at = s.mark();
    if (!read_with<Auto>(s, out)) return false;
    if (!std::isinf(out)) return true;
    double wide = 0;
    s.reset(at);
    if (!s.read_f64(wide)) return false;
    return s.fail(msg::invalid_value(msg::describe_float(wide), std::is_same_v<F, float> ? "f32" : "f64"));
  }
  template <class W, class F>
  static void write(W& w, F v) {
    write_with<Auto>(w, v);
  }
};

template <>
struct Codec<std::string> {
  template <class Src>
  static bool read(Src& s, std::string& out) {
    return s.read_string(out);
  }
  template <class W>
  static void write(W& w, const std::string& v) {
    w.string(v);
  }
};

// The float-text kind ("read_float_string"): a JSON string whose
// whole text is a decimal float (qv::read_f64 / read_f32); a JSON number or
// any other kind is "invalid type: ..., expected a string"; a bad text fails
// with the float reader's message. Written as a JSON string of the shortest
// round-trip text ("nan", "inf" and "-inf" included: they read back).
struct FloatText {
  template <class Src, class F>
  static bool read(Src& s, F& out) {
    static_assert(std::is_same_v<F, double> || std::is_same_v<F, float>);
    std::string_view text;
    if (!s.read_str(text)) return false;
    if constexpr (std::is_same_v<F, double>) {
      auto r = qv::read_f64(text);
      if (!r) return s.fail(std::string(to_string(r.error())));
      out = *r;
    } else {
      auto r = qv::read_f32(text);
      if (!r) return s.fail(std::string(to_string(r.error())));
      out = *r;
    }
    return true;
  }
  template <class W, class F>
  static void write(W& w, F v) {
    char buf[kFloatTextMax];
    w.string(std::string_view(buf, write_float_text(buf, v)));
  }
};

// The integer-text kind ("read_u64_string"): a JSON string whose whole text
// is an optional '+' and the digits 0-9, at most 18446744073709551615
// (qv::read_u64_text); any other kind is "invalid type: ..., expected a
// string"; a bad text fails with the integer reader's message. Written as a
// JSON string of the decimal digits.
struct U64Text {
  template <class Src>
  static bool read(Src& s, std::uint64_t& out) {
    std::string_view text;
    if (!s.read_str(text)) return false;
    auto r = qv::read_u64_text(text);
    if (!r) return s.fail(std::string(to_string(r.error())));
    out = *r;
    return true;
  }
  template <class W>
  static void write(W& w, std::uint64_t v) {
    char buf[24];
    w.string(std::string_view(buf, static_cast<std::size_t>(fmt::format_to(buf, "{}", v) - buf)));
  }
};

// A number or a float text ("de_f64_from_string_or_number"): any JSON number
// (integers converted to the nearest double), or a JSON string read whole as
// FloatText reads it. Any other kind (null, a boolean, an array, an object)
// is read whole and fails with "expected a string or number". Written as a
// JSON number.
struct FloatOrText {
  template <class Src>
  static bool read(Src& s, double& out) {
    Kind k = s.peek();
    if (k == Kind::Number) return s.read_f64(out);
    if (k == Kind::String) return FloatText::read(s, out);
    if (k == Kind::Error) return false;
    auto at = s.here();
    if (!s.skip_value()) return false;
    return s.fail_at(at, std::string(kExpected));
  }
  template <class W>
  static void write(W& w, double v) {
    w.f64(v);
  }
  static constexpr std::string_view kExpected = "expected a string or number";
};

// --- containers ------------------------------------------------------------------

// A list ("a sequence"): elements in order, read with Elem; the first failing
// element fails the list.
template <class Elem = Auto>
struct ListOf {
  template <class Src, class V>
  static bool read(Src& s, V& out) {
    Kind k = s.peek();
    if (k != Kind::Array) return s.fail_type(k, "a sequence");
    if (!s.begin_array()) return false;
    out.clear();
    for (bool first = true;; first = false) {
      bool has = false;
      if (!s.next_element(has, first)) return false;
      if (!has) return true;
      if constexpr (std::is_same_v<V, std::vector<bool>>) {
        bool b = false;
        if (!read_with<Elem>(s, b)) return false;
        out.push_back(b);
      } else {
        out.emplace_back();
        if (!read_with<Elem>(s, out.back())) return false;
      }
    }
  }
  template <class W, class V>
  static void write(W& w, const V& v) {
    w.begin_array();
    for (const auto& e : v) {
      if constexpr (std::is_same_v<V, std::vector<bool>>) {
        write_with<Elem>(w, static_cast<bool>(e));
      } else {
        write_with<Elem>(w, e);
      }
    }
    w.end_array();
  }
};

// A fixed-size array ("an array of length N"): exactly N elements.
template <class Elem = Auto>
struct ArrayOf {
  template <class Src, class T, std::size_t N>
  static bool read(Src& s, std::array<T, N>& out) {
    Kind k = s.peek();
    if (k != Kind::Array) return s.fail_type(k, fmt::format("an array of length {}", N));
    if (!s.begin_array()) return false;
    for (std::size_t i = 0; i < N; ++i) {
      bool has = false;
      if (!s.next_element(has, i == 0)) return false;
      if (!has) return s.fail(msg::invalid_length(i, fmt::format("an array of length {}", N)));
      if (!read_with<Elem>(s, out[i])) return false;
    }
    bool has = false;
    if (!s.next_element(has, N == 0)) return false;
    if (has) return fail_surplus(s, N);
    return true;
  }
  template <class W, class T, std::size_t N>
  static void write(W& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const auto& e : v) write_with<Elem>(w, e);
    w.end_array();
  }
};

// An optional value: null is none, anything else is read with Inner. Written
// null when none; an optional float that is not finite is written null too.
template <class Inner = Auto>
struct OptionalOf {
  template <class Src, class T>
  static bool read(Src& s, std::optional<T>& out) {
    Kind k = s.peek();
    if (k == Kind::Error) return false;
    if (k == Kind::Null) {
      if (!s.read_null()) return false;
      out.reset();
      return true;
    }
    out.emplace();
    return read_with<Inner>(s, *out);
  }
  template <class W, class T>
  static void write(W& w, const std::optional<T>& v) {
    if (!v) return w.null();
    if constexpr (std::is_same_v<Inner, Auto> && std::is_floating_point_v<T>) {
      if (!std::isfinite(*v)) return w.null();
    }
    write_with<Inner>(w, *v);
  }
};

// A tuple or pair ("a tuple of size N"): exactly N elements, element i read
// with the i-th codec (all Auto when none is given).
template <class... Cs>
struct TupleOf {
  template <std::size_t I>
  using CodecAt = std::conditional_t<sizeof...(Cs) == 0, Auto,
                                     std::tuple_element_t<(sizeof...(Cs) == 0 ? 0 : I), std::tuple<Cs..., Auto>>>;

  template <class Src, class Tup>
  static bool read(Src& s, Tup& out) {
    constexpr std::size_t N = std::tuple_size_v<Tup>;
    static_assert(sizeof...(Cs) == 0 || sizeof...(Cs) == N, "one codec per tuple element");
    Kind k = s.peek();
    if (k != Kind::Array) return s.fail_type(k, fmt::format("a tuple of size {}", N));
    if (!s.begin_array()) return false;
    bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return ([&] {
        bool has = false;
        if (!s.next_element(has, I == 0)) return false;
        if (!has) return s.fail(msg::invalid_length(I, fmt::format("a tuple of size {}", N)));
        return read_with<CodecAt<I>>(s, std::get<I>(out));
      }() && ...);
    }(std::make_index_sequence<N>{});
    if (!ok) return false;
    bool has = false;
    if (!s.next_element(has, N == 0)) return false;
    if (has) return fail_surplus(s, N);
    return true;
  }
  template <class W, class Tup>
  static void write(W& w, const Tup& v) {
    w.begin_array();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (write_with<CodecAt<I>>(w, std::get<I>(v)), ...);
    }(std::make_index_sequence<std::tuple_size_v<Tup>>{});
    w.end_array();
  }
};

// Map keys: text as is, or the names of an Enum (enum.hpp).
template <class K>
struct MapKey;
template <>
struct MapKey<std::string> {
  template <class Src>
  static bool read(Src&, std::string_view key, std::string& out) {
    out.assign(key.data(), key.size());
    return true;
  }
  static std::string_view text(const std::string& k) { return k; }
};

// A map from text ("a map"): every member's value read with Val; a repeated
// key keeps the last value; written in the map's order (ascending for
// std::map).
template <class Val = Auto>
struct MapOf {
  template <class Src, class M>
  static bool read(Src& s, M& out) {
    Kind k = s.peek();
    if (k != Kind::Object) return s.fail_type(k, "a map");
    if (!s.begin_object()) return false;
    out.clear();
    for (bool first = true;; first = false) {
      bool has = false;
      std::string_view key;
      if (!s.next_key(has, key, first)) return false;
      if (!has) return true;
      typename M::key_type map_key{};
      if (!MapKey<typename M::key_type>::read(s, key, map_key)) return false;
      if (!read_with<Val>(s, out[std::move(map_key)])) return false;
    }
  }
  template <class W, class M>
  static void write(W& w, const M& v) {
    w.begin_object();
    for (const auto& [key, value] : v) {
      w.key(MapKey<typename M::key_type>::text(key));
      write_with<Val>(w, value);
    }
    w.end_object();
  }
};

template <class T, class A>
struct Codec<std::vector<T, A>> : ListOf<> {};
template <class T, std::size_t N>
struct Codec<std::array<T, N>> : ArrayOf<> {};
template <class T>
struct Codec<std::optional<T>> : OptionalOf<> {};
template <class A, class B>
struct Codec<std::pair<A, B>> : TupleOf<> {};
template <class... Ts>
struct Codec<std::tuple<Ts...>> : TupleOf<> {};
template <class K, class V, class C, class A>
struct Codec<std::map<K, V, C, A>> : MapOf<> {};
template <class K, class V, class H, class E, class A>
struct Codec<std::unordered_map<K, V, H, E, A>> : MapOf<> {};

// A free-form JSON value, kept as given (base/json/value_source.hpp).
template <>
struct Codec<nlohmann::json> {
  template <class Src>
  static bool read(Src& s, nlohmann::json& out) {
    return read_free(s, out);
  }
  template <class W>
  static void write(W& w, const nlohmann::json& v) {
    write_free(w, v);
  }
};

}  // namespace qv::json
