// Test support: a file system that fails chosen operations.
#pragma once

#include "storage/fs.hpp"

#include <functional>

namespace qv::storage::test_support {

// Fails every operation for which `fails(op, path)` answers true with EIO.
class ScriptedFs : public FileSystem {
 public:
  std::function<bool(FsOp, const fs::path&)> fails;
  std::error_code before(FsOp op, const fs::path& path) override {
    if (fails && fails(op, path)) return std::make_error_code(std::errc::io_error);
    return {};
  }
};

}  // namespace qv::storage::test_support
