#include "storage/encoding.hpp"

#include "base/text.hpp"

#include <fmt/format.h>

namespace qv::storage {

void Reader::set_error(std::string message) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(message);
}

bool Reader::boolean() {
  std::uint8_t b = u8();
  if (b > 1) set_error(fmt::format("invalid value: {}, expected a boolean", b));
  return b == 1;
}

bool Reader::tag() {
  std::uint8_t b = u8();
  if (b > 1) set_error(fmt::format("invalid value: {}, expected an option tag 0 or 1", b));
  return b == 1;
}

std::string_view Reader::take_raw(std::size_t n) {
  if (failed_) return {};
  if (in_.size() - pos_ < n) {
    set_error("unexpected end of input");
    return {};
  }
  auto v = in_.substr(pos_, n);
  pos_ += n;
  return v;
}

std::string Reader::text() {
  std::uint64_t len = u64();
  if (failed_) return {};
  if (len > in_.size() - pos_) {
    set_error("unexpected end of input");
    return {};
  }
  auto v = take_raw(static_cast<std::size_t>(len));
  if (!is_valid_utf8(v)) {
    set_error("invalid UTF-8 in text");
    return {};
  }
  return std::string(v);
}

std::uint32_t Reader::variant(std::uint32_t count) {
  std::uint32_t v = u32();
  if (failed_) return 0;
  if (v >= count) {
    set_error(fmt::format("invalid value: {}, expected variant index 0 <= i < {}", v, count));
    return 0;
  }
  return v;
}

}  // namespace qv::storage
