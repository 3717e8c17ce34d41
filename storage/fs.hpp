// The file-system layer under the store. Every store file operation goes
// through one FileSystem object so that tests can make a chosen step fail
// (see FileSystem::before) and so that the durable write order lives in one
// place.
#pragma once

#include "storage/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace qv::storage {

namespace fs = std::filesystem;

enum class FsOp : std::uint8_t { Open, Read, Write, Sync, Truncate, Rename, SyncDir, Remove, CreateDirs };

// Whether a replaced file reaches the storage device before it becomes
// visible under its name.
enum class Durability : std::uint8_t { Plain, Synced };

class File;

// A file's length and last modification time (nanoseconds since the epoch),
// used to tell whether a cached decoding of it is still current.
struct FileStat {
  std::uint64_t len = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileStat&, const FileStat&) = default;
};

// Follows links; a failure is an Io error.
Result<FileStat> stat_file(const fs::path& path);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Called before every operation; a non-zero code makes it fail with that
  // code. The real file system never fails here.
  virtual std::error_code before(FsOp op, const fs::path& path);

  Result<void> create_dirs(const fs::path& dir);
  // Creates or truncates `path` and writes `bytes`; with Synced the data is
  // flushed before the file is closed.
  Result<void> write_file(const fs::path& path, std::string_view bytes, Durability d = Durability::Plain);
  // Writes `bytes` to `tmp` and renames it over `target`. With Synced the
  // file is flushed before the rename and the folder after it. On failure
  // the target is unchanged and `tmp` may remain.
  Result<void> replace_file(const fs::path& target, const fs::path& tmp, std::string_view bytes,
                            Durability d = Durability::Plain);
  Result<void> rename(const fs::path& from, const fs::path& to);
  Result<void> sync_dir(const fs::path& dir);
  // Removes a file; a missing file is success (returns false).
  Result<bool> remove_file(const fs::path& path);
  // Removes a folder with everything in it.
  Result<void> remove_all(const fs::path& path);
  // The whole file; a file larger than `max_bytes` fails with EFBIG.
  Result<std::string> read_file(const fs::path& path, std::size_t max_bytes);
  // Opens for reading (and, with append, for appending, created when missing).
  Result<File> open(const fs::path& path, bool append);
};

// The process-wide real file system.
FileSystem& real_fs();

// An open file. Moves only; closes on destruction.
class File {
 public:
  File(FileSystem& fs, fs::path path, int fd) : fs_(&fs), path_(std::move(path)), fd_(fd) {}
  File(File&& o) noexcept : fs_(o.fs_), path_(std::move(o.path_)), fd_(o.fd_) { o.fd_ = -1; }
  File& operator=(File&&) = delete;
  ~File();

  Result<std::uint64_t> size();
  Result<FileStat> stat();
  // Reads up to out.size() bytes at `offset`; returns the count read.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<char> out);
  // Appends (the file was opened for appending) or writes at the end.
  Result<void> write_all(std::string_view bytes);
  Result<void> truncate(std::uint64_t size);
  Result<void> sync();

 private:
  FileSystem* fs_;
  fs::path path_;
  int fd_;
};

// dir / name when name is a plain file name (no separator, not "." or
// ".."); none otherwise. Names read from index files go through this before
// anything is deleted.
std::optional<fs::path> child_path(const fs::path& dir, std::string_view name);

// Whether anything (a symbolic link included) is at `path`.
bool path_exists(const fs::path& path);

// The temporary path of the store's second writing pattern: the last
// extension replaced by "tmp" ("2024-05-01-13.qvt.zst" -> "2024-05-01-13.qvt.tmp").
fs::path tmp_replacing_extension(const fs::path& path);
// The temporary path of write_chunk_file: ".tmp" appended to the file name.
fs::path tmp_appending(const fs::path& path);

}  // namespace qv::storage
