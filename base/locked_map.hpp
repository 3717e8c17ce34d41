// Lock-protected hash maps that live for the whole process, and the keyed
// hash they use.
//
// Each map is created empty on first use, by the first thread that asks for
// it (concurrent first users wait for it), with fresh random hash keys, so
// that keys coming from outside (symbols, URLs, paths) cannot be chosen to
// collide. A map is named by a tag type of its user:
//
//   struct GapsLoggedTag;
//   auto& gaps = qv::empty_locked_map<GapsLoggedTag, std::string, std::uint64_t>();
//   gaps.lock()->insert_or_assign(symbol, 1);
//
// The maps are never destroyed, so threads that outlive `main` may still use
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/guarded.hpp"

namespace qv {

// The two 64-bit keys of one keyed hash.
struct HashKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;

  // New keys drawn from the system's random source.
  static HashKeys fresh();
};

// SipHash-2-4 of a byte stream, fed in any number of pieces.
class SipHasher {
 public:
  explicit SipHasher(HashKeys keys) noexcept;

  void write(const void* data, std::size_t size) noexcept;
  // The hash of every byte written so far.
  std::uint64_t finish() const noexcept;

 private:
  void compress(std::uint64_t m) noexcept;

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;     // the bytes of an unfinished 8-byte word
  std::size_t tail_size_ = 0;  // 0..7
  std::uint64_t length_ = 0;
};

namespace detail {

template <class T>
struct IsTupleLike : std::false_type {};
template <class A, class B>
struct IsTupleLike<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct IsTupleLike<std::tuple<Ts...>> : std::true_type {};

template <class T>
void feed_hash(SipHasher& h, const T& value) noexcept {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    const std::string_view text = value;
    // The length ends each text, so ("ab", "c") and ("a", "bc") differ.
    h.write(text.data(), text.size());
    const std::uint64_t size = text.size();
    h.write(&size, sizeof size);
  } else if constexpr (IsTupleLike<T>::value) {
    std::apply([&h](const auto&... part) { (feed_hash(h, part), ...); }, value);
  } else {
    static_assert(std::has_unique_object_representations_v<T>,
                  "KeyedHash takes texts, integers, enumerations and pairs or tuples of them");
    h.write(&value, sizeof value);
  }
}

}  // namespace detail

// A hash functor with its own keys: equal values hash equal under one set of
// keys, and nothing about the hash can be predicted without them.
template <class K>
struct KeyedHash {
  HashKeys keys;

  std::size_t operator()(const K& key) const noexcept {
    SipHasher h(keys);
    detail::feed_hash(h, key);
    return static_cast<std::size_t>(h.finish());
  }
};

template <class K, class V>
using LockedMap = Guarded<std::unordered_map<K, V, KeyedHash<K>>>;

// The process's one map for `Tag`, created empty on first use.
template <class Tag, class K, class V>
LockedMap<K, V>& empty_locked_map() {
  static LockedMap<K, V>* const map = new LockedMap<K, V>(0, KeyedHash<K>{HashKeys::fresh()});
  return *map;
}

}  // namespace qv
