// The store's binary record encoding: little-endian integers and floats,
// bool as one byte 0/1, text as a u64 length and UTF-8 bytes, lists as a
// u64 count and the elements, optionals as a tag byte, enumerations as a
// u32 variant index. Records are their fields in order, no padding.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::storage {

// Decoders never reserve more than this for a list, whatever count they read.
inline constexpr std::size_t kMaxListReserveBytes = 1u << 20;

class Writer {
 public:
  explicit Writer(std::size_t exact_size) { out_.reserve(exact_size); }
  void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u16(std::uint16_t v) { le(v); }
  void u32(std::uint32_t v) { le(v); }
  void u64(std::uint64_t v) { le(v); }
  void i64(std::int64_t v) { le(static_cast<std::uint64_t>(v)); }
  void f64(double v) { le(std::bit_cast<std::uint64_t>(v)); }
  void text(std::string_view s) {
    u64(s.size());
    out_.append(s);
  }
  void raw(std::string_view s) { out_.append(s); }
  std::string take() { return std::move(out_); }
  std::size_t size() const { return out_.size(); }

  static constexpr std::size_t text_size(std::string_view s) { return 8 + s.size(); }

 private:
  template <class T>
  void le(T v) {
    char b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    out_.append(b, sizeof(T));
  }
  std::string out_;
};

// Reads fields from the front of a byte view. The first failure sticks:
// later reads return zero values and error() holds the first message.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}

  bool ok() const { return !failed_; }
  const std::string& error() const { return error_; }
  std::size_t remaining() const { return in_.size(); }
  std::size_t consumed() const { return pos_; }

  std::uint8_t u8() { return take_le<std::uint8_t>(); }
  std::uint16_t u16() { return take_le<std::uint16_t>(); }
  std::uint32_t u32() { return take_le<std::uint32_t>(); }
  std::uint64_t u64() { return take_le<std::uint64_t>(); }
  std::int64_t i64() { return static_cast<std::int64_t>(take_le<std::uint64_t>()); }
  double f64() { return std::bit_cast<double>(take_le<std::uint64_t>()); }
  bool boolean();
  // An optional's tag: true when a value follows.
  bool tag();
  std::string text();
  // A u32 variant index below `count`.
  std::uint32_t variant(std::uint32_t count);
  // A list count, and how many elements of `elem_min_size` bytes to reserve.
  std::uint64_t count() { return u64(); }
  static std::size_t reserve_for(std::uint64_t count, std::size_t elem_size) {
    std::size_t cap = kMaxListReserveBytes / (elem_size ? elem_size : 1);
    return count < cap ? static_cast<std::size_t>(count) : cap;
  }
  std::string_view take_raw(std::size_t n);
  void set_error(std::string message);

 private:
  template <class T>
  T take_le() {
    if (failed_) return T{};
    if (in_.size() - pos_ < sizeof(T)) {
      set_error("unexpected end of input");
      return T{};
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
    pos_ += sizeof(T);
    return static_cast<T>(v);
  }
  std::string_view in_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace qv::storage
