// Per-frame storage for the records that ImDrawList callbacks point to.
//
// A callback carries a raw pointer that the renderer follows only when the
// frame is drawn, long after the code that added it has returned. Records made
// here live until the owner calls reset() after rendering (the Window does so
// at the end of every frame), so such pointers never dangle within a frame.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

namespace qv::platform {

class FrameArena {
 public:
  FrameArena() = default;
  FrameArena(const FrameArena&) = delete;
  FrameArena& operator=(const FrameArena&) = delete;
  ~FrameArena() { reset(); }

  // Constructs a T that lives until the next reset().
  template <class T, class... Args>
  T* make(Args&&... args) {
    destructors_.reserve(destructors_.size() + 1);  // no throw after construction
    void* mem = memory_.allocate(sizeof(T), alignof(T));
    T* obj = ::new (mem) T(std::forward<Args>(args)...);
    destructors_.push_back({[](void* p) { static_cast<T*>(p)->~T(); }, obj});
    return obj;
  }

  // Destroys every record, newest first, and releases the memory.
  void reset();

  // Number of live records.
  std::size_t size() const { return destructors_.size(); }

 private:
  struct Destructor {
    void (*destroy)(void*);
    void* object;
  };
  std::pmr::monotonic_buffer_resource memory_{4096};
  std::vector<Destructor> destructors_;
};

}  // namespace qv::platform
