#include "storage/chunk.hpp"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace qv::storage {
namespace {

struct CctxDeleter {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DctxDeleter {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// One context per thread: creating a context costs more than compressing a
// small chunk.
ZSTD_CCtx* thread_cctx() {
  thread_local std::unique_ptr<ZSTD_CCtx, CctxDeleter> ctx(ZSTD_createCCtx());
  return ctx.get();
}
ZSTD_DCtx* thread_dctx() {
  thread_local std::unique_ptr<ZSTD_DCtx, DctxDeleter> ctx(ZSTD_createDCtx());
  return ctx.get();
}

}  // namespace

Result<std::string> compress_chunk(std::string_view magic, std::string_view payload) {
  ZSTD_CCtx* c = thread_cctx();
  if (c == nullptr) return fail(StorageError::zstd("cannot create compression context"));
  ZSTD_CCtx_reset(c, ZSTD_reset_session_and_parameters);
  std::size_t rc = ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
  if (ZSTD_isError(rc)) return fail(StorageError::zstd(ZSTD_getErrorName(rc)));
  std::size_t bound = ZSTD_compressBound(payload.size());
  std::size_t n = 0;
  std::string out;
  if (bound > kKeptScratchBytes) {
    // A large chunk is compressed straight into its result: no second
    // buffer of the bound size and no copy. Only the bytes written are
    // touched; the rest of the capacity stays unused address space.
    out.resize_and_overwrite(magic.size() + bound, [&](char* p, std::size_t) {
      std::memcpy(p, magic.data(), magic.size());
      n = ZSTD_compress2(c, p + magic.size(), bound, payload.data(), payload.size());
      return ZSTD_isError(n) ? std::size_t{0} : magic.size() + n;
    });
  } else {
    // A small one goes through a per-thread buffer of the bound size and
    // the result is allocated once at its real size.
    thread_local std::string scratch;
    if (scratch.size() < bound) scratch.resize(bound);
    n = ZSTD_compress2(c, scratch.data(), bound, payload.data(), payload.size());
    if (!ZSTD_isError(n)) {
      out.reserve(magic.size() + n);
      out.append(magic).append(scratch.data(), n);
    }
  }
  if (ZSTD_isError(n)) return fail(StorageError::zstd(ZSTD_getErrorName(n)));
  return out;
}

namespace {

constexpr std::size_t kStreamPiece = std::size_t{128} << 10;

// Runs the frame through the thread's context, handing each filled piece of
// `buf` to `sink` before the buffer is reused.
Result<void> run_frame(std::string_view frame, std::size_t cap, char* buf, std::size_t buf_size,
                       const std::function<void(std::string_view)>& sink) {
  unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) return fail(StorageError::zstd("Unknown frame descriptor"));
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > cap)
    return fail(StorageError::zstd("frame content size exceeds the limit"));
  ZSTD_DCtx* d = thread_dctx();
  if (d == nullptr) return fail(StorageError::zstd("cannot create decompression context"));
  ZSTD_DCtx_reset(d, ZSTD_reset_session_and_parameters);
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  std::size_t total = 0;
  for (;;) {
    ZSTD_outBuffer ob{buf, buf_size, 0};
    std::size_t rc = ZSTD_decompressStream(d, &ob, &in);
    if (ZSTD_isError(rc)) return fail(StorageError::zstd(ZSTD_getErrorName(rc)));
    total += ob.pos;
    if (total > cap) return fail(StorageError::zstd("frame content size exceeds the limit"));
    if (ob.pos > 0) sink(std::string_view(buf, ob.pos));
    if (rc == 0) break;  // frame complete
    if (in.pos == in.size && ob.pos < ob.size) return fail(StorageError::zstd("truncated frame"));
  }
  if (in.pos != in.size) return fail(StorageError::zstd("data after the frame"));
  return {};
}

}  // namespace

Result<std::string> decompress_frame(std::string_view frame, std::size_t cap) {
  std::string out;
  if (auto declared = frame_content_size(frame); declared && *declared <= cap) out.reserve(*declared);
  auto r = stream_frame(frame, cap, [&](std::string_view piece) { out.append(piece); });
  if (!r) return fail(r.error());
  return out;
}

std::optional<std::size_t> frame_content_size(std::string_view frame) {
  unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR || declared > SIZE_MAX)
    return std::nullopt;
  return static_cast<std::size_t>(declared);
}

void trim_scratch(std::string& scratch) {
  if (scratch.capacity() > kKeptScratchBytes) std::string().swap(scratch);
}

Result<void> stream_frame(std::string_view frame, std::size_t cap, const std::function<void(std::string_view)>& sink) {
  auto declared = frame_content_size(frame);
  if (declared && *declared <= std::min(cap, kKeptScratchBytes)) {
    std::size_t whole = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
    if (!ZSTD_isError(whole) && whole == frame.size()) {
      // A complete frame of known, moderate size: one pass into a reused
      // per-thread buffer, handed on as a single piece.
      thread_local std::string scratch;
      if (scratch.size() < *declared) scratch.resize(*declared);
      ZSTD_DCtx* d = thread_dctx();
      if (d == nullptr) return fail(StorageError::zstd("cannot create decompression context"));
      ZSTD_DCtx_reset(d, ZSTD_reset_session_and_parameters);
      std::size_t n = ZSTD_decompressDCtx(d, scratch.data(), *declared, frame.data(), frame.size());
      if (ZSTD_isError(n)) return fail(StorageError::zstd(ZSTD_getErrorName(n)));
      if (n > 0) sink(std::string_view(scratch.data(), n));
      return {};
    }
  }
  // Anything else streams through a small buffer, so a large payload is
  // never held whole here.
  thread_local std::unique_ptr<char[]> buf(new char[kStreamPiece]);
  return run_frame(frame, cap, buf.get(), kStreamPiece, sink);
}

Result<void> write_chunk_file(const fs::path& path, std::string_view bytes, FileSystem& fs) {
  if (path.has_parent_path()) {
    if (auto r = fs.create_dirs(path.parent_path()); !r) return r;
  }
  return fs.replace_file(path, tmp_appending(path), bytes);
}

}  // namespace qv::storage
