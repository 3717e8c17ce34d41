// The store's error: every operation of the local market-data store fails
// with one of these.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace qv::storage {

struct StorageError {
  enum class Kind : std::uint8_t { Io, Encoding, Zstd, CorruptChunk, InvalidSeriesKey };
  Kind kind = Kind::Io;
  // For Io: the operating-system error (a default code for "invalid data").
  std::error_code code;
  std::string text;

  static StorageError io(std::error_code code, std::string text = {});
  // An I/O error of the kind "invalid data" (undecodable index files).
  static StorageError invalid_data(std::string text);
  static StorageError encoding(std::string text) { return {Kind::Encoding, {}, std::move(text)}; }
  static StorageError zstd(std::string text) { return {Kind::Zstd, {}, std::move(text)}; }
  static StorageError corrupt(std::string text) { return {Kind::CorruptChunk, {}, std::move(text)}; }
  static StorageError invalid_key(std::string text) { return {Kind::InvalidSeriesKey, {}, std::move(text)}; }

  bool is_io() const { return kind == Kind::Io; }
  // A chunk whose bytes cannot be decoded (as opposed to one that could not
  // be read at all).
  bool is_decode_error() const {
    return kind == Kind::CorruptChunk || kind == Kind::Zstd || kind == Kind::Encoding;
  }
  // "io: {}", "bincode: {}", "zstd: {}", "corrupt chunk: {}", "invalid series key: {}".
  std::string to_string() const;
};

template <class T>
using Result = std::expected<T, StorageError>;

inline std::unexpected<StorageError> fail(StorageError e) { return std::unexpected(std::move(e)); }

}  // namespace qv::storage

template <>
struct fmt::formatter<qv::storage::StorageError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const qv::storage::StorageError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
