// The process entry: logging, the command line, the console sign-in, the
// choice between the main window and an isolated window, and the hand-off to
// the GUI.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "app/shell/isolated_launch.hpp"
#include "base/switches.hpp"

namespace qv::app {

inline constexpr std::string_view kBrandTitle = "Zeltrix";

struct WindowSize {
  float width = 0;
  float height = 0;
  bool operator==(const WindowSize&) const = default;
};

// What the GUI platform opens; sizes in points.
struct NativeWindowOptions {
  std::string title;
  WindowSize inner_size;
  WindowSize min_inner_size;
  std::optional<std::array<float, 2>> position;  // none: the platform places the window
  bool operator==(const NativeWindowOptions&) const = default;
};

NativeWindowOptions main_window_options();
// "Zeltrix · {title}", 1120 × 680, at the record's position when it has one.
NativeWindowOptions isolated_window_options(const IsolatedWindowLaunch& launch);

// The GUI platform's run: blocks until the window has closed; the error is a
// printable description.
std::expected<void, std::string> run_gui(const NativeWindowOptions& options,
                                         std::optional<IsolatedWindowLaunch> launch, const Switches& switches);

// Runs the process; returns its exit code. `args`: without the program path;
// `switches`: the environment, read once at start-up.
int run_main(std::span<const std::string> args, const Switches& switches);

}  // namespace qv::app
