#include "base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>  // mkostemp
#include <limits>
#include <utility>

namespace qv {
namespace fs = std::filesystem;

namespace {

std::unexpected<IoError> fail(std::string operation, const fs::path& path, int err) {
  return std::unexpected(IoError{std::error_code(err, std::generic_category()), path, std::move(operation)});
}
// Reads errno: call it right after the failed call.
std::unexpected<IoError> fail_errno(std::string operation, const fs::path& path) {
  return fail(std::move(operation), path, errno);
}

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the error (close is not retried: on Linux the
  // descriptor is gone even when it fails).
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// Removes a file that this module created, unless it was kept.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(fs::path path) : path_(std::move(path)) {}
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  ~RemoveUnlessKept() {
    if (!kept_) ::unlink(path_.c_str());
  }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::expected<void, IoError> write_all(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno("write", path);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Writes, flushes to disk and closes a file we have open for writing.
std::expected<void, IoError> write_sync_close(Fd& fd, std::string_view bytes, const fs::path& path) {
  if (auto written = write_all(fd.get(), bytes, path); !written) return written;
  if (::fsync(fd.get()) != 0) return fail_errno("fsync", path);
  if (fd.close() != 0) return fail_errno("close", path);
  return {};
}

std::expected<void, IoError> fsync_folder(const fs::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail_errno("open folder", folder);
  if (::fsync(fd.get()) != 0) return fail_errno("fsync folder", folder);
  return {};
}

}  // namespace

std::string IoError::to_string() const {
  return fmt::format("{} {}: {}", operation, path.string(), code.message());
}

std::expected<void, IoError> atomic_replace(const fs::path& path, std::string_view bytes) {
  if (!path.has_filename()) return fail("replace", path, EISDIR);
  fs::path folder = folder_of(path);
  // A hidden name beside the target, cut so that it stays within NAME_MAX.
  std::string name = path.filename().string().substr(0, 200);
  std::string temp_name = (folder / ("." + name + ".tmp-XXXXXX")).string();
  Fd fd(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (!fd.valid()) return fail_errno("create temporary file in", folder);
  fs::path temp(temp_name);
  RemoveUnlessKept remove_temp(temp);

  // Keep the permission bits of the file being replaced; a new file is
  // owner-only whatever the umask.
  struct stat target {};
  mode_t mode = ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) ? target.st_mode & 07777 : 0600;
  if (::fchmod(fd.get(), mode) != 0) return fail_errno("chmod", temp);
  if (auto done = write_sync_close(fd, bytes, temp); !done) return done;
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail_errno("rename", path);
  remove_temp.keep();  // it is the target now
  return fsync_folder(folder);
}

std::expected<void, IoError> create_exclusive_owner_only(const fs::path& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail_errno("create", path);
  RemoveUnlessKept remove_partial(path);
  if (::fchmod(fd.get(), 0600) != 0) return fail_errno("chmod", path);  // the umask may have cut bits
  if (auto done = write_sync_close(fd, bytes, path); !done) return done;
  remove_partial.keep();
  return fsync_folder(folder_of(path));
}

std::expected<void, IoError> ensure_dir_owner_only(const fs::path& given) {
  const fs::path path = given.has_filename() ? given : given.parent_path();  // "a/b/" is "a/b"
  if (path.empty()) return fail("create folder", given, ENOENT);
  if (fs::path parent = path.parent_path(); !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(IoError{ec, parent, "create folder"});
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno("create folder", path);
  // Open without following a symbolic link, then work on the descriptor, so
  // that nothing can be swapped in between the checks and the chmod.
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return fail_errno("open folder", path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_errno("stat", path);
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) return fail_errno("chmod", path);
  return {};
}

std::expected<std::string, IoError> read_file(const fs::path& path, std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return fail_errno("open", path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_errno("stat", path);
  if (S_ISDIR(st.st_mode)) return fail("read", path, EISDIR);
  // Read one byte past the cap to tell "exactly max_bytes" from "more".
  const std::size_t limit = max_bytes == std::numeric_limits<std::size_t>::max() ? max_bytes : max_bytes + 1;
  std::string out;
  if (S_ISREG(st.st_mode)) {
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return fail("read", path, EFBIG);
    out.reserve(static_cast<std::size_t>(st.st_size) + 1);
  }
  constexpr std::size_t kChunk = 64 * 1024;
  while (out.size() < limit) {
    std::size_t old = out.size();
    std::size_t room = std::min(kChunk, limit - old);
    out.resize(old + room);
    ssize_t n = ::read(fd.get(), out.data() + old, room);
    if (n < 0) {
      int err = errno;
      out.resize(old);
      if (err == EINTR) continue;
      return fail("read", path, err);
    }
    out.resize(old + static_cast<std::size_t>(n));
    if (n == 0) return out;
  }
  return fail("read", path, EFBIG);
}

}  // namespace qv
