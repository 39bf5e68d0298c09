/*
 * Runs a program as a child process on a throwaway profile, either to collect the figures it
 * prints or to let a callback measure it from outside. Both entry points make a temporary home,
 * build the environment on it, spawn the child, reap it, clear its process group and then delete
 * the home. The group's id equals the child's process id, so one number serves to wait for the
 * child and to signal its descendants. One entry point reads a pipe until it ends, the other
 * discards the output and ends the child itself.
 */
#include "spawn_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "measure.h"

extern char** environ;

namespace kalmora::bench {
namespace {

constexpr auto kRunTimeout = 180s;
constexpr auto kLeftoverGrace = 5s;

// The environment with a profile of its own under `home`.
std::vector<std::string> environment_for(const std::string& home) {
  const std::vector<std::pair<std::string, std::string>> own = {
      {"HOME", home},
      {"XDG_CONFIG_HOME", home + "/config"},
      {"XDG_DATA_HOME", home + "/data"},
      {"XDG_CACHE_HOME", home + "/cache"},
      // The GL shader cache would outlive the profile.
      {"MESA_SHADER_CACHE_DISABLE", "true"},
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    // Inherited entries that would clash are dropped, so that no name appears twice with the
    // result left to whoever reads it. The "=" keeps HOME from also matching a longer name such as
    // HOMEPAGE.
    if (std::none_of(own.begin(), own.end(),
                     [&](auto& o) { return entry.starts_with(o.first + "="); }))
      env.emplace_back(entry);
  }
  for (auto& [name, value] : own) env.push_back(name + "=" + value);
  for (const char* sub : {"/config", "/data", "/cache"})
    std::filesystem::create_directories(home + sub);
  return env;
}

// The pointers borrow the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing null is how the spawn call finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Reads the child's output until it closes it or the time is up.
bool read_output(int fd, std::string& out) {
  auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  char buf[4096];
  for (;;) {
    // The time left is worked out anew on each pass, so the limit covers the whole run and not
    // each wait. A poll that times out or is interrupted comes back to this check.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    // End of file comes once every holder of the write end has closed it, so a descendant that
    // inherited the output keeps this loop going after the child has exited.
    if (n <= 0) return true;
    out.append(buf, std::size_t(n));
  }
}

// The web processes leave with their connection; give them a moment so
// the next run starts on a quiet machine, then end what is left of the group.
void end_group(pid_t group) {
  // Signal 0 delivers nothing and only tells whether the group still has members. The child must
  // be reaped before this, as an unreaped one still counts as a member.
  auto deadline = std::chrono::steady_clock::now() + kLeftoverGrace;
  while (kill(-group, 0) == 0 && std::chrono::steady_clock::now() < deadline) usleep(20000);
  kill(-group, SIGKILL);
}

// Starts `argv` (looked up on PATH) in a process group of its own with its
// output on `out` (and its errors too when `quiet`); gives its process id, or 0.
pid_t start_process(std::vector<std::string> argv, std::vector<std::string> env, int out,
                    int close_fd, bool quiet = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (quiet) posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 here means a new group numbered after the child, which every later kill of a negative
  // id relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  auto args = pointers(argv);
  auto envp = pointers(env);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Callers must test for 0 before they signal, as a kill of group 0 would reach the caller's own
  // group.
  return rc == 0 ? pid : 0;
}

std::string new_home() {
  char tmpl[] = "/tmp/kalmora-bench-XXXXXX";
  // mkdtemp fills in the X's in place, hence the writable array; the return value copies the text
  // before the array goes away.
  return mkdtemp(tmpl);
}

}  // namespace

RunResult spawn_run(std::vector<std::string> argv, const std::vector<std::string>& extra_env) {
  const std::string home = new_home();
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::vector<std::string> env = environment_for(home);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  argv.push_back(std::to_string(now_ns()));
  pid_t pid = start_process(argv, env, fds[1], fds[0]);
  // The parent's own write end has to be closed before reading, or the pipe would never report its
  // end.
  close(fds[1]);

  RunResult result;
  std::string output;
  if (pid) {
    bool finished = read_output(fds[0], output);
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    end_group(pid);
    result.ok = finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  close(fds[0]);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);

  // Figures are whitespace-separated pairs, and reading stops at the first that does not fit. For
  // example "load 12.5 load 13" gives load the values 12.5 and 13, in printed order.
  std::istringstream lines(output);
  std::string name;
  double value;
  while (lines >> name >> value) result.figures[name].push_back(value);
  return result;
}

void spawn_measured(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                    const std::function<void(pid_t, std::int64_t)>& measure) {
  const std::string home = new_home();
  std::vector<std::string> env = environment_for(home);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  int null = open("/dev/null", O_WRONLY);
  std::int64_t started = now_ns();
  pid_t pid = start_process(argv, env, null, -1, true);
  close(null);
  if (pid) {
    measure(pid, started);
    // The whole group is asked to end while the child is still unreaped, so its id cannot have
    // passed to another process.
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    end_group(pid);
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

}  // namespace kalmora::bench
