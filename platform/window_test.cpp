// Window creation without a display: an error value, never a crash.
#include "platform/window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qv::platform {
namespace {

// Removes a variable from this process's environment for the scope.
class UnsetEnv {
 public:
  explicit UnsetEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
    ::unsetenv(name);
  }
  ~UnsetEnv() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Window, CreationWithoutDisplayIsAnError) {
  // This test binary starts no threads, so changing its environment is safe.
  UnsetEnv display("DISPLAY");
  UnsetEnv wayland("WAYLAND_DISPLAY");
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
