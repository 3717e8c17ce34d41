#include "platform/frame_arena.hpp"

namespace qv::platform {

void FrameArena::reset() {
  // Records made by a destructor are destroyed in a further round, before the
  // memory goes.
  while (!destructors_.empty()) {
    auto records = std::move(destructors_);
    destructors_.clear();
    for (auto it = records.rbegin(); it != records.rend(); ++it) it->destroy(it->object);
  }
  memory_.release();
}

}  // namespace qv::platform
