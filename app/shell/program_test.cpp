// The built program, run as a child process: exit codes, the exact texts on
// standard output and standard error, and the isolated-window launch file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/shell/command_line.hpp"
#include "testing/temp_dir.hpp"

extern char** environ;

namespace qv::app {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs the program with `args`, standard input from /dev/null, and the
// environment changed by `env` (an empty value removes the variable).
ProgramRun run_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      vars.erase(k);
    } else {
      vars[k] = v;
    }
  }
  std::vector<std::string> env_entries;
  for (const auto& [k, v] : vars) env_entries.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text{QV_PROGRAM_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err_pipe, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramRun run;
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ADD_FAILURE() << "spawn failed: " << std::strerror(rc);
    return run;
  }
  run.out = drain(out_pipe[0]);
  run.err = drain(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ProgramTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path data = dir.path() / "data";
  fs::path cache = dir.path() / "cache";
  std::map<std::string, std::string> env{{"LANTERNWICK_DATA_PATH", data.string()},
                                         {"XDG_CACHE_HOME", dir.path().string()},
                                         {"QUORVANE_FIXTURE", "empty"},
                                         {"QUORVANE_LOCAL", ""},
                                         {"QUORVANE_ERROR_LOG", "0"},
                                         // No display: the GUI path fails before a window opens.
                                         {"DISPLAY", ""},
                                         {"WAYLAND_DISPLAY", ""}};
};

TEST_F(ProgramTest, HelpPrintsTheUsageTextAndOpensNoWindow) {
  for (const char* flag : {"-h", "--help"}) {
    ProgramRun run = run_program({flag}, env);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, usage_text());
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ProgramTest, UsageErrorsEndWithCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c : {Case{{"login", "a@b.c", "d@e.f"}, std::string(kLoginUsage) + "\n"},
                        Case{{"login", "--direct", "--direct"}, std::string(kLoginUsage) + "\n"},
                        Case{{"login", "\xc3"}, std::string(kInvalidEmailChars) + "\n"}}) {
    ProgramRun run = run_program(c.args, env);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(ProgramTest, AFailedConsoleSignInEndsWithCodeOneAndNoWindow) {
  ProgramRun run = run_program({"login"}, env);  // standard input is not a terminal
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "请提供邮箱，或在交互式终端运行 app login\n");
  EXPECT_EQ(run.out, "") << "no prompt, no window";
}

TEST_F(ProgramTest, WithoutADisplayTheGuiPathEndsWithAnError) {
  ProgramRun run = run_program({}, env);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Error: cannot initialise GLFW"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(ProgramTest, InvalidLaunchFilesEndTheChildWithAnErrorCode) {
  const fs::path windows = data / "isolated-windows";
  fs::create_directories(windows);
  const fs::path bad = windows / "w1.launch.json";
  std::ofstream(bad) << "{not json";
  const fs::path outside = dir.path() / "w2.launch.json";
  std::ofstream(outside) << "{}";
  struct Case {
    std::vector<std::string> args;
    std::string err_prefix;
  };
  for (const Case& c : {Case{{"--quorvane-isolated-window"}, "--quorvane-isolated-window 缺少启动文件路径"},
                        Case{{"--quorvane-isolated-window", outside.string()}, "独立窗口启动文件不在应用状态目录中"},
                        Case{{"--quorvane-isolated-window", bad.string()}, "解析独立窗口启动文件失败："}}) {
    ProgramRun run = run_program(c.args, env);
    EXPECT_EQ(run.exit_code, 1) << c.err_prefix;
    EXPECT_TRUE(run.err.starts_with(c.err_prefix)) << run.err;
    EXPECT_EQ(run.out, "") << "no window";
  }
  EXPECT_FALSE(fs::exists(bad)) << "a launch file in the folder is deleted once read";
  EXPECT_TRUE(fs::exists(outside)) << "a file outside the folder is left alone";
}

TEST_F(ProgramTest, AnIsolatedWindowRemovesItsWorkingFilesWhenItEnds) {
  const fs::path windows = data / "isolated-windows";
  const fs::path cache_root = dir.path() / "quorvane" / "isolated-windows" / "w7";
  fs::create_directories(windows);
  fs::create_directories(cache_root / "store");
  std::ofstream(cache_root / "store" / "chunk") << "x";
  const fs::path shutdown = windows / "w7.shutdown";
  std::ofstream(shutdown) << "";
  const fs::path launch = windows / "w7.launch.json";
  std::ofstream(launch) << R"({"tab":{"tab_id":7},"dirty":false,"title":"BTC","initial_position":[10.0,20.0],)"
                        << R"("return_path":")" << (windows / "w7.return.json").string() << R"(",)"
                        << R"("shutdown_path":")" << shutdown.string() << R"(",)"
                        << R"("cache_root":")" << cache_root.string() << R"(",)"
                        << R"("core_ipc":{"protocol_version":1,"address":"127.0.0.1:1","secret":"s","owner_pid":1}})";
  ProgramRun run = run_program({"--quorvane-isolated-window", launch.string()}, env);
  EXPECT_EQ(run.exit_code, 1) << "no display: " << run.err;
  EXPECT_FALSE(fs::exists(launch));
  EXPECT_FALSE(fs::exists(cache_root));
  EXPECT_FALSE(fs::exists(shutdown));
}

}  // namespace
}  // namespace qv::app
