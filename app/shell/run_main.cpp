#include "app/shell/run_main.hpp"

#include <cstdio>
#include <variant>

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

// Hand-off point of the application window: the frame's App plugs in here.
std::expected<void, std::string> run_gui(std::string_view, const NativeWindowOptions&,
                                         std::optional<IsolatedWindowLaunch>) {
  std::puts("Quorvane");
  std::fflush(stdout);
  return {};
}

int run_main(std::span<const std::string> args) {
  // Per-monitor DPI awareness and attaching to the parent console have no
  // meaning here: the window system supplies the content scale, and the
  // process keeps the terminal it was started from.
  init_logging();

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
    domain::SecretStore store(*backend);
    if (auto signed_in = run_login_command(login->email, login->direct, store); !signed_in) {
      write_line(stderr, signed_in.error());
      return 1;
    }
  }

  auto launch = parse_isolated_window_launch(args);
  if (!launch) {
    // A child whose window never opened must not look like a normal end.
    write_line(stderr, launch.error());
    return 1;
  }
  std::expected<void, std::string> result;
  if (!*launch) {
    result = run_gui(kAppName, main_window_options(), std::nullopt);
  } else {
    const NativeWindowOptions options = isolated_window_options(**launch);
    const IsolatedWindowLaunch kept = **launch;
    result = run_gui(kAppName, options, std::move(**launch));
    isolated_launch_cleanup(kept);
  }
  if (!result) {
    write_line(stderr, "Error: " + result.error());
    return 1;
  }
  return 0;
}

}  // namespace qv::app
