// The folder of the footprint disk cache. Opening it checks the aggregation
// version the cached bars were built with ("aggregation-version", currently
// 2): bars of another version are removed before anything reads them. The
// bars themselves are read and written through the cache interface
// (FootprintStore) once the footprint pipeline provides it.
#pragma once

#include "base/guarded.hpp"
#include "storage/error.hpp"
#include "storage/fs.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace qv::storage {

inline constexpr std::uint32_t kFootprintAggregationVersion = 2;
inline constexpr std::string_view kAggregationVersionFile = "aggregation-version";

// Leaves the folder alone when its "aggregation-version" holds 2 (trimmed,
// an optional leading '+'). Otherwise (missing, unparsable, another number)
// removes every sub-folder, keeping plain files, and writes "2" atomically.
// A read error other than "not found" is returned before anything is removed.
Result<void> ensure_footprint_aggregation_version(const fs::path& dir, FileSystem& fs = real_fs());

class FootprintFolder {
 public:
  // The last write (Unix ms) per series folder name.
  using WriteStamps = std::unordered_map<std::string, std::uint64_t>;

  // Creates the folder with its parents, then checks the aggregation version.
  static Result<FootprintFolder> open(fs::path root, FileSystem& fs = real_fs());

  const fs::path& root() const { return inner_->root; }
  Guarded<WriteStamps>& write_stamps() const { return inner_->write_stamps; }

 private:
  struct Inner {
    fs::path root;
    mutable Guarded<WriteStamps> write_stamps;
  };
  explicit FootprintFolder(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Inner> inner_;
};

}  // namespace qv::storage
