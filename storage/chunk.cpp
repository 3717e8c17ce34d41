#include "storage/chunk.hpp"

#include <zstd.h>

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
  // Compress into a per-thread buffer of the bound size and hand out only
  // the bytes kept, so the output is allocated once at its real size.
  thread_local std::string scratch;
  std::size_t bound = ZSTD_compressBound(payload.size());
  if (scratch.size() < bound) scratch.resize(bound);
  std::size_t n = ZSTD_compress2(c, scratch.data(), bound, payload.data(), payload.size());
  std::string out;
  if (!ZSTD_isError(n)) {
    out.reserve(magic.size() + n);
    out.append(magic).append(scratch.data(), n);
  }
  trim_scratch(scratch);
  if (ZSTD_isError(n)) return fail(StorageError::zstd(ZSTD_getErrorName(n)));
  return out;
}

namespace {

constexpr std::size_t kStreamPiece = std::size_t{128} << 10;

// Runs the frame through the thread's context into pieces of `out`, which
// `grow` may enlarge (whole-payload mode) or which are handed on and reused.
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

Result<void> with_frame_payload(std::string_view frame, std::size_t cap,
                                const std::function<void(std::string_view)>& use) {
  thread_local std::string scratch;
  struct Trim {
    std::string& s;
    ~Trim() { trim_scratch(s); }
  } trim{scratch};
  auto declared = frame_content_size(frame);
  std::size_t whole = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
  if (declared && *declared <= cap && !ZSTD_isError(whole) && whole == frame.size()) {
    // A complete frame of known size: one pass straight into the buffer.
    if (scratch.size() < *declared) scratch.resize(*declared);
    ZSTD_DCtx* d = thread_dctx();
    if (d == nullptr) return fail(StorageError::zstd("cannot create decompression context"));
    ZSTD_DCtx_reset(d, ZSTD_reset_session_and_parameters);
    std::size_t n = ZSTD_decompressDCtx(d, scratch.data(), *declared, frame.data(), frame.size());
    if (ZSTD_isError(n)) return fail(StorageError::zstd(ZSTD_getErrorName(n)));
    use(std::string_view(scratch.data(), n));
    return {};
  }
  scratch.clear();
  auto r = stream_frame(frame, cap, [&](std::string_view piece) { scratch.append(piece); });
  if (!r) return fail(r.error());
  use(scratch);
  return {};
}

Result<void> stream_frame(std::string_view frame, std::size_t cap, const std::function<void(std::string_view)>& sink) {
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
