// The real program, started as a user starts it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

struct ProgramRun {
  // The text the program wrote to standard error.
  std::string err;
  // The raw value from waitpid, to be read with macros such as WIFSIGNALED, not compared as an
  // exit code.
  int status = 0;
};

// Runs the program with `env` added for `seconds` (or until it exits), and
// gives what it wrote to standard error.
ProgramRun run_program(const std::vector<std::string>& env, double seconds) {
  // Has to come before the fork: it sets HOME and the XDG variables in this process, and the child
  // inherits them. The directory stays until the child has been reaped.
  TempProfile profile;
  int pipefd[2];
  EXPECT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    // putenv keeps the pointer instead of copying, which holds here because `env` lives until
    // execl replaces the process. An entry such as "DISPLAY=" sets an empty value and hides an
    // inherited one.
    for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
    execl(KALMORA_BINARY, KALMORA_BINARY, nullptr);
    _exit(127);
  }
  close(pipefd[1]);
  ProgramRun run;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // With nothing to read, read now returns -1 at once, so a silent program cannot hold the loop
  // past its deadline.
  fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    char buf[4096];
    ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n > 0) run.err.append(buf, std::size_t(n));
    // Stops early when the program has ended. Text written after the read just above is picked up
    // by the last loop.
    if (waitpid(pid, &run.status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    usleep(20000);
  }
  // A child already reaped in the loop must not be signalled or waited for again, as its status is
  // taken and its pid may be reused.
  if (!exited) {
    kill(pid, SIGTERM);
    waitpid(pid, &run.status, 0);
  }
  // Collects what was still in the pipe at the end. It stops at end of file, or at -1 when the
  // pipe is empty but some other process still holds it open.
  for (char buf[4096];;) {
    ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n <= 0) break;
    run.err.append(buf, std::size_t(n));
  }
  close(pipefd[0]);
  return run;
}

TEST(Startup, InfoLoggingWritesTheLaunchLineOnce) {
  ProgramRun run = run_program({"KALMORA_LOG=info"}, 3);
  const std::string line = "INFO  kalmora_browser] KalmoraAI v1.0.0 launched";
  auto first = run.err.find(line);
  ASSERT_NE(first, std::string::npos) << run.err;
  // Searches on from just behind the first match, so finding nothing proves the line came once.
  EXPECT_EQ(run.err.find(line, first + line.size()), std::string::npos);
}

TEST(Startup, WithoutTheFilterOnlyErrorsAreWritten) {
  ProgramRun run = run_program({"KALMORA_LOG="}, 3);
  EXPECT_EQ(run.err.find("launched"), std::string::npos) << run.err;
}

TEST(Startup, TwoSlashesInTheFilterWarnAndActAsAbsent) {
  ProgramRun run = run_program({"KALMORA_LOG=info/a/b"}, 3);
  EXPECT_NE(run.err.find("warning: invalid logging spec 'info/a/b' (too many '/'s), ignoring it"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("launched"), std::string::npos);
}

TEST(Startup, WithoutADisplayEndsAbnormallyWithTheShellsOwnMessage) {
  ProgramRun run = run_program({"DISPLAY=", "WAYLAND_DISPLAY="}, 10);
  EXPECT_TRUE(WIFSIGNALED(run.status));
  EXPECT_NE(run.err.find("cannot open a display"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("KalmoraAI failed to launch"), std::string::npos);
}

}  // namespace
}  // namespace kalmora::testing
