// Window creation without a display: an error value, never a crash.
#include "platform/window.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/scoped_env.hpp"

namespace qv::platform {
namespace {

TEST(Window, CreationWithoutDisplayIsAnError) {
  // This test binary starts no threads, so changing its environment is safe.
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  auto window = Window::create({});
  ASSERT_FALSE(window);
  EXPECT_NE(window.error().message.find("cannot initialise GLFW"), std::string::npos)
      << window.error().message;
  EXPECT_NE(window.error().message.find("DISPLAY"), std::string::npos) << window.error().message;
}

TEST(Window, InvalidSizeIsAnError) {
  WindowOptions options;
  options.width = 0;
  auto window = Window::create(options);
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error().message, "invalid window size 0x800");
}

TEST(Window, DefaultWakerDoesNothing) { EXPECT_FALSE(Waker().wake()); }

}  // namespace
}  // namespace qv::platform
