// Test support: the message of the panic that f raises.
#pragma once

#include "base/panic.hpp"

#include <string>

namespace qv::testing {

template <class F>
std::string panic_text(F&& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.message();
  }
  return "no panic";
}

}  // namespace qv::testing
