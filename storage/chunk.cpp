#include "storage/chunk.hpp"

#include <zstd.h>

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
  std::string out(magic.size() + ZSTD_compressBound(payload.size()), '\0');
  out.replace(0, magic.size(), magic);
  std::size_t n = ZSTD_compress2(c, out.data() + magic.size(), out.size() - magic.size(), payload.data(),
                                 payload.size());
  if (ZSTD_isError(n)) return fail(StorageError::zstd(ZSTD_getErrorName(n)));
  out.resize(magic.size() + n);
  return out;
}

Result<std::string> decompress_frame(std::string_view frame, std::size_t cap) {
  unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) return fail(StorageError::zstd("Unknown frame descriptor"));
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > cap)
    return fail(StorageError::zstd("frame content size exceeds the limit"));
  ZSTD_DCtx* d = thread_dctx();
  if (d == nullptr) return fail(StorageError::zstd("cannot create decompression context"));
  ZSTD_DCtx_reset(d, ZSTD_reset_session_and_parameters);
  std::string out;
  std::size_t reserve = declared != ZSTD_CONTENTSIZE_UNKNOWN ? static_cast<std::size_t>(declared)
                                                              : std::min<std::size_t>(frame.size() * 4, cap);
  out.resize(std::max<std::size_t>(reserve, 64));
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= cap) return fail(StorageError::zstd("frame content size exceeds the limit"));
      out.resize(std::min(cap, out.size() * 2));
    }
    ZSTD_outBuffer ob{out.data(), out.size(), produced};
    std::size_t rc = ZSTD_decompressStream(d, &ob, &in);
    produced = ob.pos;
    if (ZSTD_isError(rc)) return fail(StorageError::zstd(ZSTD_getErrorName(rc)));
    if (rc == 0) break;  // frame complete
    if (in.pos == in.size && ob.pos < ob.size) return fail(StorageError::zstd("truncated frame"));
  }
  if (in.pos != in.size) return fail(StorageError::zstd("data after the frame"));
  out.resize(produced);
  return out;
}

Result<void> write_chunk_file(const fs::path& path, std::string_view bytes, FileSystem& fs) {
  if (path.has_parent_path()) {
    if (auto r = fs.create_dirs(path.parent_path()); !r) return r;
  }
  return fs.replace_file(path, tmp_appending(path), bytes);
}

}  // namespace qv::storage
