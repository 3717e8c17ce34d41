#include "app/shell/run_main.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <variant>

#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/app.hpp"
#include "app/app_frame.hpp"
#include "base/log.hpp"
#include "platform/window.hpp"

#include "app/shell/command_line.hpp"
#include "app/shell/logging.hpp"
#include "app/shell/login_command.hpp"
#include "domain/secrets.hpp"
#include "platform/credential_store.hpp"

namespace qv::app {
namespace {

void write_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

NativeWindowOptions main_window_options() {
  NativeWindowOptions options;
  options.title = std::string(kBrandTitle);
  options.inner_size = {1200, 680};
  options.min_inner_size = {800, 520};
  return options;
}

NativeWindowOptions isolated_window_options(const IsolatedWindowLaunch& launch) {
  NativeWindowOptions options = main_window_options();
  options.title = fmt::format("{} · {}", kBrandTitle, launch.title);
  options.inner_size = {1120, 680};
  options.position = launch.initial_position;
  return options;
}

namespace {

// SIGTERM and SIGINT close the window the normal way, so the state is written
// as on a close. The handler only sets a flag; the loop never waits longer
// than kMaxWaitSeconds for it.
std::atomic<bool> g_close_requested{false};
constexpr double kMaxWaitSeconds = 0.25;

extern "C" void on_close_signal(int) { g_close_requested.store(true); }

void install_close_signals() {
  struct sigaction action {};
  action.sa_handler = on_close_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

std::expected<void, std::string> run_gui(const NativeWindowOptions& options,
                                         std::optional<IsolatedWindowLaunch> launch, const Switches& switches) {
  platform::WindowOptions window_options;
  window_options.title = options.title;
  window_options.width = static_cast<int>(std::lround(options.inner_size.width));
  window_options.height = static_cast<int>(std::lround(options.inner_size.height));
  window_options.vsync = false;
  auto created = platform::Window::create(window_options);
  if (!created) return std::unexpected(created.error().to_string());
  platform::Window& window = **created;
  glfwSetWindowSizeLimits(window.handle(), static_cast<int>(options.min_inner_size.width),
                          static_cast<int>(options.min_inner_size.height), GLFW_DONT_CARE, GLFW_DONT_CARE);
  if (options.position) {
    glfwSetWindowPos(window.handle(), static_cast<int>((*options.position)[0]),
                     static_cast<int>((*options.position)[1]));
  }
  // The toolkit's default dark visuals, before the theme's own.
  ImGui::StyleColorsDark();

  install_close_signals();
  // The process's one clock, for the window's frame timing and the application.
  Clock& clock = system_clock();
  WindowFrameHost host(window, kMaxWaitSeconds, clock);
  auto secrets_backend = platform::make_secret_service_backend();
  domain::SecretStore secrets(*secrets_backend, switches);
  App app(host, App::Options{std::move(launch), &secrets, &clock, std::nullopt, switches});

  while (!window.should_close()) {
    if (g_close_requested.load()) {
      window.set_should_close(true);
      break;
    }
    run_app_frame(window, app, host);
    window.swap();
    window.wait_events(host.take_wait_seconds());
  }
  app.on_drop();
  return {};
}

int run_main(std::span<const std::string> args, const Switches& switches) {
  // Per-monitor DPI awareness and attaching to the parent console have no
  // meaning here: the window system supplies the content scale, and the
  // process keeps the terminal it was started from.
  init_logging(switches);

  const Command command = parse_command_line(args);
  if (const auto* error = std::get_if<UsageError>(&command)) {
    write_line(stderr, error->text);
    return 2;
  }
  if (std::holds_alternative<HelpCommand>(command)) {
    print_usage(stdout);
    return 0;
  }
  if (const auto* login = std::get_if<LoginCommand>(&command)) {
    auto backend = platform::make_secret_service_backend();
    domain::SecretStore store(*backend, switches);
    if (auto signed_in = run_login_command(login->email, login->direct, store, switches); !signed_in) {
      write_line(stderr, signed_in.error());
      return 1;
    }
  }

  auto launch = parse_isolated_window_launch(args, switches);
  if (!launch) {
    // A child whose window never opened must not look like a normal end.
    write_line(stderr, launch.error());
    return 1;
  }
  std::expected<void, std::string> result;
  if (!*launch) {
    result = run_gui(main_window_options(), std::nullopt, switches);
  } else {
    const NativeWindowOptions options = isolated_window_options(**launch);
    const IsolatedWindowLaunch kept = **launch;
    result = run_gui(options, std::move(**launch), switches);
    isolated_launch_cleanup(kept, switches);
  }
  if (!result) {
    write_line(stderr, "Error: " + result.error());
    return 1;
  }
  return 0;
}

}  // namespace qv::app
