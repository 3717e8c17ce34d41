#include "storage/error.hpp"

namespace qv::storage {

StorageError StorageError::io(std::error_code code, std::string text) {
  if (text.empty()) text = code.message();
  return {Kind::Io, code, std::move(text)};
}

StorageError StorageError::invalid_data(std::string text) {
  return {Kind::Io, std::make_error_code(std::errc::invalid_argument), std::move(text)};
}

std::string StorageError::to_string() const {
  switch (kind) {
    case Kind::Io: return "io: " + text;
    case Kind::Encoding: return "bincode: " + text;
    case Kind::Zstd: return "zstd: " + text;
    case Kind::CorruptChunk: return "corrupt chunk: " + text;
    case Kind::InvalidSeriesKey: return "invalid series key: " + text;
  }
  return text;
}

}  // namespace qv::storage
