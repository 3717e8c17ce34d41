// The chunk container shared by every chunk kind: a 4-byte magic followed by
// one zstd frame (level 3, no dictionary) holding the payload. Decompression
// is capped: a frame that declares or produces more than the cap fails, so a
// small hostile file cannot claim gigabytes.
#pragma once

#include "storage/error.hpp"
#include "storage/fs.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv::storage {

// Largest payload any chunk may decompress to.
inline constexpr std::size_t kMaxPayloadBytes = std::size_t{512} << 20;
// Largest index or compressed chunk file read into memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;

// magic + one zstd frame of `payload`.
Result<std::string> compress_chunk(std::string_view magic, std::string_view payload);
// The payload of one zstd frame; more than `cap` bytes, trailing bytes after
// the frame or a cut frame are Zstd errors.
Result<std::string> decompress_frame(std::string_view frame, std::size_t cap = kMaxPayloadBytes);
// How much per-thread scratch a codec keeps between calls; larger buffers
// are released after use.
inline constexpr std::size_t kKeptScratchBytes = std::size_t{8} << 20;
// Releases `scratch` when it grew beyond kKeptScratchBytes.
void trim_scratch(std::string& scratch);
// The payload size a frame declares; none when unknown or unreadable.
std::optional<std::size_t> frame_content_size(std::string_view frame);
// The same payload handed to `sink` in order, in one or more pieces: a
// complete frame of known size up to kKeptScratchBytes arrives whole from a
// reused per-thread buffer, anything larger in pieces of a small buffer, so
// a large chunk is decoded without holding its whole payload. Same limits
// and errors as decompress_frame. A piece is valid only during the call.
Result<void> stream_frame(std::string_view frame, std::size_t cap,
                          const std::function<void(std::string_view)>& sink);

// Stores `bytes` as the complete content of `path`: creates the parent
// folders, writes "{name}.tmp" and renames it over the path.
Result<void> write_chunk_file(const fs::path& path, std::string_view bytes, FileSystem& fs = real_fs());


}  // namespace qv::storage
