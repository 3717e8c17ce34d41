// For the tests that drive the application in a real window: a hidden window
// without vsync, the test failing when none can be opened.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/app_test_support.hpp"
#include "platform/window.hpp"

namespace qv::app {

inline std::unique_ptr<platform::Window> open_hidden_window(int width, int height,
                                                           std::uint32_t clear_color = 0xFF000000u) {
  platform::WindowOptions options;
  options.width = width;
  options.height = height;
  options.visible = false;
  options.vsync = false;
  options.clear_color = clear_color;
  auto window = platform::Window::create(options);
  if (!window) {
    ADD_FAILURE() << window.error().message;
    return nullptr;
  }
  return std::move(*window);
}

}  // namespace qv::app
