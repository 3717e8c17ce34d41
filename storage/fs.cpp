#include "storage/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv::storage {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

StorageError io_error(std::error_code ec) { return StorageError::io(ec); }

}  // namespace

std::error_code FileSystem::before(FsOp, const fs::path&) { return {}; }

FileSystem& real_fs() {
  static FileSystem fs;
  return fs;
}

Result<void> FileSystem::create_dirs(const fs::path& dir) {
  if (auto ec = before(FsOp::CreateDirs, dir)) return fail(io_error(ec));
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(io_error(ec));
  return {};
}

Result<File> FileSystem::open(const fs::path& path, bool append) {
  if (auto ec = before(FsOp::Open, path)) return fail(io_error(ec));
  int flags = O_CLOEXEC | (append ? (O_RDWR | O_APPEND | O_CREAT) : O_RDONLY);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return fail(io_error(last_error()));
  return File(*this, path, fd);
}

Result<void> FileSystem::write_file(const fs::path& path, std::string_view bytes, Durability d) {
  if (auto ec = before(FsOp::Open, path)) return fail(io_error(ec));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(io_error(last_error()));
  File f(*this, path, fd);
  if (auto r = f.write_all(bytes); !r) return r;
  if (d == Durability::Synced) return f.sync();
  return {};
}

Result<void> FileSystem::replace_file(const fs::path& target, const fs::path& tmp, std::string_view bytes,
                                      Durability d) {
  if (auto r = write_file(tmp, bytes, d); !r) return r;
  if (auto r = rename(tmp, target); !r) return r;
  if (d == Durability::Synced) return sync_dir(target.parent_path());
  return {};
}

Result<void> FileSystem::rename(const fs::path& from, const fs::path& to) {
  if (auto ec = before(FsOp::Rename, to)) return fail(io_error(ec));
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(io_error(last_error()));
  return {};
}

Result<void> FileSystem::sync_dir(const fs::path& dir) {
  if (auto ec = before(FsOp::SyncDir, dir)) return fail(io_error(ec));
  fs::path d = dir.empty() ? fs::path(".") : dir;
  int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(io_error(last_error()));
  int rc = ::fsync(fd);
  auto ec = last_error();
  ::close(fd);
  if (rc != 0) return fail(io_error(ec));
  return {};
}

Result<bool> FileSystem::remove_file(const fs::path& path) {
  if (auto ec = before(FsOp::Remove, path)) return fail(io_error(ec));
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return fail(io_error(last_error()));
}

Result<void> FileSystem::remove_all(const fs::path& path) {
  if (auto ec = before(FsOp::Remove, path)) return fail(io_error(ec));
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return fail(io_error(ec));
  return {};
}

Result<std::string> FileSystem::read_file(const fs::path& path, std::size_t max_bytes) {
  auto f = open(path, false);
  if (!f) return fail(f.error());
  auto size = f->size();
  if (!size) return fail(size.error());
  if (*size > max_bytes) return fail(io_error(std::make_error_code(std::errc::file_too_large)));
  std::string out(static_cast<std::size_t>(*size), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    auto n = f->read_at(got, std::span<char>(out.data() + got, out.size() - got));
    if (!n) return fail(n.error());
    if (*n == 0) break;  // shrank while reading
    got += *n;
  }
  out.resize(got);
  return out;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::uint64_t> File::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(io_error(last_error()));
  return static_cast<std::uint64_t>(st.st_size);
}

namespace {
FileStat to_file_stat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}
}  // namespace

Result<FileStat> File::stat() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(io_error(last_error()));
  return to_file_stat(st);
}

Result<FileStat> stat_file(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(io_error(last_error()));
  return to_file_stat(st);
}

Result<std::size_t> File::read_at(std::uint64_t offset, std::span<char> out) {
  if (auto ec = fs_->before(FsOp::Read, path_)) return fail(io_error(ec));
  for (;;) {
    ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(io_error(last_error()));
  }
}

Result<void> File::write_all(std::string_view bytes) {
  if (auto ec = fs_->before(FsOp::Write, path_)) return fail(io_error(ec));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error(last_error()));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> File::truncate(std::uint64_t size) {
  if (auto ec = fs_->before(FsOp::Truncate, path_)) return fail(io_error(ec));
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return fail(io_error(last_error()));
  return {};
}

Result<void> File::sync() {
  if (auto ec = fs_->before(FsOp::Sync, path_)) return fail(io_error(ec));
  if (::fdatasync(fd_) != 0) return fail(io_error(last_error()));
  return {};
}

std::optional<fs::path> child_path(const fs::path& dir, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return std::nullopt;
  return dir / name;
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path tmp_replacing_extension(const fs::path& path) {
  fs::path p = path;
  p.replace_extension("tmp");
  return p;
}

fs::path tmp_appending(const fs::path& path) {
  if (!path.has_filename()) return tmp_replacing_extension(path);
  fs::path p = path;
  p += ".tmp";
  return p;
}

}  // namespace qv::storage
