// Folder-level helpers shared by the series stores: listing series folders,
// removing one safely, moving an undecodable chunk aside, and folder sizes.
#pragma once

#include "base/clock.hpp"
#include "storage/error.hpp"
#include "storage/fs.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::storage {

// The sub-folders of `root` (symbolic links are not followed), in listing
// order. A missing root lists nothing.
Result<std::vector<fs::path>> list_series_dirs(const fs::path& root);

// Removes `dir` with everything in it when it exists. A folder that is not
// directly inside `root` is refused with InvalidSeriesKey, so a key can
// never remove anything outside its store.
Result<void> remove_series_dir(const fs::path& root, const fs::path& dir, FileSystem& fs);

// Moves an undecodable chunk aside as "{name}.corrupt-{now ms}" in its folder
// and logs a warning under `target`: "{what} shard {} unreadable ({}); quarantined
// as {} and rebuilding". A failed rename is logged and returned: the chunk is
// then left in place and must not be overwritten.
Result<void> quarantine_chunk(const fs::path& chunk, const StorageError& why, std::string_view what,
                              std::string_view target, const Clock& clock, FileSystem& fs);

// The sum of the sizes of all files below `dir`; entries that cannot be
// read are skipped; held at the u64 maximum.
std::uint64_t dir_size(const fs::path& dir);

// The size of a file, as an Io error when it cannot be read.
Result<std::uint64_t> stored_file_size(const fs::path& path);

}  // namespace qv::storage
