#include "testing/peer_daemons.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

extern char** environ;

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view text, fs::perms perms = fs::perms(0644)) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  fs::permissions(path, perms);
}

// The daemons may drop to an unprivileged user: it must reach the folder.
void open_folder(const fs::path& folder) {
  fs::permissions(folder, fs::perms(0755));
  for (fs::path p = folder.parent_path(); p != p.root_path() && !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH)) break;
    if (p == fs::temp_directory_path()) break;
    fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
  }
}

std::optional<std::filesystem::path> node_peer_script() {
  fs::path script = QV_NODE_PEER_SCRIPT;
  if (!fs::exists(script)) return std::nullopt;
  return script;
}

}  // namespace

std::uint16_t free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool wait_listening(std::uint16_t port, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
    // Polling a port that is not up yet: nothing to wait on but time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

struct ChildProcess::Impl {
  pid_t pid = -1;
  bool reaped = false;
  int out_fd = -1;
  std::thread reader;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::string> lines;
  std::string partial;
  bool eof = false;

  void read_loop() {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(out_fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard lock(mutex);
      if (n <= 0) {
        if (!partial.empty()) lines.push_back(std::move(partial));
        eof = true;
        changed.notify_all();
        return;
      }
      partial.append(buf, static_cast<std::size_t>(n));
      for (auto nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n')) {
        lines.push_back(partial.substr(0, nl));
        partial.erase(0, nl + 1);
      }
      changed.notify_all();
    }
  }
};

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> extra_env,
                           std::optional<std::filesystem::path> stderr_file)
    : impl_(std::make_unique<Impl>()) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stderr_file) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file->c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group: signals for it reach its children too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (auto& e : extra_env) env.push_back(std::move(e));
  std::vector<char*> argv_c, env_c;
  for (auto& a : argv) argv_c.push_back(a.data());
  argv_c.push_back(nullptr);
  for (auto& e : env) env_c.push_back(e.data());
  env_c.push_back(nullptr);
  int rc = ::posix_spawn(&impl_->pid, argv_c[0], &actions, &attr, argv_c.data(), env_c.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error(fmt::format("cannot start {}: {}", argv[0], std::strerror(rc)));
  }
  impl_->out_fd = pipe_fds[0];
  impl_->reader = std::thread([impl = impl_.get()] { impl->read_loop(); });
}

ChildProcess::~ChildProcess() { stop(); }

pid_t ChildProcess::pid() const { return impl_->pid; }

std::optional<std::string> ChildProcess::wait_line(std::string_view needle, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  std::optional<std::string> found;
  impl_->changed.wait_for(lock, limit, [&] {
    for (const auto& line : impl_->lines) {
      if (line.find(needle) != std::string::npos) {
        found = line;
        return true;
      }
    }
    return impl_->eof;
  });
  return found;
}

bool ChildProcess::exited() {
  if (impl_->reaped) return true;
  int status = 0;
  if (::waitpid(impl_->pid, &status, WNOHANG) == impl_->pid) impl_->reaped = true;
  return impl_->reaped;
}

namespace {

// Whether the process has ended, without reaping it: while it is a zombie,
// its process group id cannot be handed to anyone else.
bool ended_unreaped(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

void ChildProcess::stop(std::chrono::milliseconds grace) {
  if (impl_->pid > 0 && !impl_->reaped) {
    ::kill(-impl_->pid, SIGTERM);
    auto until = std::chrono::steady_clock::now() + grace;
    while (!ended_unreaped(impl_->pid) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The group's stragglers (helpers, worker children) and, after the
    // grace, the process itself.
    ::kill(-impl_->pid, SIGKILL);
    int status = 0;
    ::waitpid(impl_->pid, &status, 0);
    impl_->reaped = true;
  }
  if (impl_->reader.joinable()) impl_->reader.join();
  if (impl_->out_fd >= 0) {
    ::close(impl_->out_fd);
    impl_->out_fd = -1;
  }
}

std::optional<std::filesystem::path> find_program(std::string_view name) {
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/sbin:/usr/local/sbin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// ---- squid

std::optional<std::string> Squid::unavailable() {
  if (!find_program("squid")) return "squid is not installed (tools/setup.sh installs it)";
  if (!fs::exists("/usr/lib/squid/basic_ncsa_auth")) return "squid's basic_ncsa_auth helper is missing";
  if (!find_program("openssl")) return "openssl is not installed";
  return std::nullopt;
}

Squid::Squid(const std::filesystem::path& folder, PeerCredentials credentials) {
  fs::path dir = folder / "squid";
  fs::create_directories(dir);
  open_folder(dir);
  // The password file in the form squid's helper reads (APR1 MD5).
  std::string hash;
  {
    ChildProcess openssl({find_program("openssl")->string(), "passwd", "-apr1", credentials.password});
    auto line = openssl.wait_line("$apr1$");
    if (!line) throw std::runtime_error("openssl passwd gave no hash");
    hash = *line;
  }
  write_file(dir / "passwd", fmt::format("{}:{}\n", credentials.user, hash));
  write_file(dir / "cache.log", "", fs::perms(0666));
  open_ = free_loopback_port();
  auth_ = free_loopback_port();
  only_443_ = free_loopback_port();
  std::string conf = fmt::format(
      "http_port 127.0.0.1:{0}\n"
      "http_port 127.0.0.1:{1}\n"
      "http_port 127.0.0.1:{2}\n"
      "pid_filename none\n"
      "cache_log {3}/cache.log\n"
      "access_log none\n"
      "cache deny all\n"
      "cache_mem 8 MB\n"
      "coredump_dir {3}\n"
      "pinger_enable off\n"
      "shutdown_lifetime 0 seconds\n"
      "auth_param basic program /usr/lib/squid/basic_ncsa_auth {3}/passwd\n"
      "auth_param basic realm qv-peers\n"
      "acl open_port localport {0}\n"
      "acl auth_port localport {1}\n"
      "acl only_443_port localport {2}\n"
      "acl SSL_ports port 443\n"
      "acl users proxy_auth REQUIRED\n"
      "http_access allow open_port\n"
      "http_access allow auth_port users\n"
      "http_access deny only_443_port CONNECT !SSL_ports\n"
      "http_access allow only_443_port\n"
      "http_access deny all\n",
      open_, auth_, only_443_, dir.string());
  write_file(dir / "squid.conf", conf);
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{find_program("squid")->string(), "-N", "-f", (dir / "squid.conf").string()},
      std::vector<std::string>{}, dir / "stderr.log");
  for (auto port : {open_, auth_, only_443_}) {
    if (!wait_listening(port, std::chrono::seconds(20))) {
      throw std::runtime_error(fmt::format("squid did not listen on {} (see {})", port, (dir / "cache.log").string()));
    }
  }
}

Squid::~Squid() = default;

// ---- danted

std::optional<std::string> Danted::unavailable() {
  if (!find_program("danted")) return "danted is not installed (tools/setup.sh installs dante-server)";
  return std::nullopt;
}

std::optional<PeerCredentials> Danted::test_account(std::string* why) {
  const char* user = std::getenv("QV_PEERS_SOCKS_USER");
  const char* password = std::getenv("QV_PEERS_SOCKS_PASSWORD");
  if (!user || !password || !*user) {
    if (why) *why = "no local test account (set QV_PEERS_SOCKS_USER and QV_PEERS_SOCKS_PASSWORD to one)";
    return std::nullopt;
  }
  if (::getpwnam(user) == nullptr) {
    if (why) *why = fmt::format("QV_PEERS_SOCKS_USER names no local account: {}", user);
    return std::nullopt;
  }
  if (::geteuid() != 0) {
    if (why) *why = "danted checks passwords only when it runs as root";
    return std::nullopt;
  }
  return PeerCredentials{user, password};
}

Danted::Danted(const std::filesystem::path& folder, bool user_name_method) {
  fs::path dir = folder / (user_name_method ? "danted-user" : "danted");
  fs::create_directories(dir);
  open_folder(dir);
  write_file(dir / "danted.log", "", fs::perms(0666));
  port_ = free_loopback_port();
  std::string conf = fmt::format(
      "logoutput: {}/danted.log\n"
      "internal: 127.0.0.1 port = {}\n"
      "external: 127.0.0.1\n"
      "clientmethod: none\n"
      "socksmethod: {}\n",
      dir.string(), port_, user_name_method ? "username" : "none");
  if (::geteuid() == 0) conf += "user.privileged: root\nuser.unprivileged: nobody\n";
  conf +=
      "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
      "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
  write_file(dir / "danted.conf", conf);
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{find_program("danted")->string(), "-f", (dir / "danted.conf").string(), "-p",
                               (dir / "danted.pid").string(), "-N", "1"},
      std::vector<std::string>{}, dir / "stderr.log");
  if (!wait_listening(port_, std::chrono::seconds(20))) {
    throw std::runtime_error(fmt::format("danted did not listen on {} (see {})", port_, (dir / "danted.log").string()));
  }
}

Danted::~Danted() = default;

// ---- the Node.js peer

std::optional<std::string> NodeWsPeer::unavailable() {
  if (!find_program("node")) return "node is not installed (tools/setup.sh installs nodejs)";
  if (!node_peer_script()) return "the node peer script is missing";
  if (!fs::exists(fs::path(QV_NODE_MODULES) / "ws" / "package.json")) {
    return fmt::format("npm ws is not installed in {} (run tools/setup.sh)", QV_NODE_MODULES);
  }
  return std::nullopt;
}

NodeWsPeer::NodeWsPeer(const std::filesystem::path& folder, const IssuedCert& cert) {
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{find_program("node")->string(), node_peer_script()->string(), cert.cert_file.string(),
                               cert.key_file.string()},
      std::vector<std::string>{std::string("NODE_PATH=") + QV_NODE_MODULES}, folder / "node-stderr.log");
  auto line = process_->wait_line("ports ", std::chrono::seconds(20));
  if (!line) throw std::runtime_error("the node peer did not start (see node-stderr.log)");
  // The line is {"wss":1,"ws":2,...}: each port after its quoted name.
  auto port_of = [&](std::string_view name) -> std::uint16_t {
    auto at = line->find(fmt::format("\"{}\":", name));
    if (at == std::string::npos) throw std::runtime_error("the node peer did not report its " + std::string(name) + " port");
    return static_cast<std::uint16_t>(std::stoul(line->substr(at + name.size() + 3)));
  };
  ports_.wss = port_of("wss");
  ports_.ws = port_of("ws");
  ports_.silent = port_of("silent");
  ports_.reset = port_of("reset");
  ports_.junk = port_of("junk");
}

NodeWsPeer::~NodeWsPeer() = default;

std::optional<std::string> NodeWsPeer::wait_line(std::string_view needle, std::chrono::milliseconds limit) const {
  return process_->wait_line(needle, limit);
}

void NodeWsPeer::kill() { process_->stop(std::chrono::milliseconds(0)); }

}  // namespace qv::testing
