// Textures made from decoded images. The uploader belongs to the window's
// renderer (OpenGL in the program, a recording fake in tests); a handle frees
// its texture when the last owner drops it.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <string_view>

namespace qv::app {

class TextureHandle {
 public:
  virtual ~TextureHandle() = default;
  virtual ImTextureID id() const = 0;
  virtual ImVec2 size() const = 0;
};

// Uploads `rgba` (straight alpha, rows top to bottom) as a texture with
// linear filtering, clamp-to-edge wrapping and no mipmaps; null on failure.
using TextureUpload = std::function<std::unique_ptr<TextureHandle>(std::string_view name, int width, int height,
                                                                   const unsigned char* rgba)>;

}  // namespace qv::app
