/*
 * Forks and executes a helper program, passing it the write end of a pipe where it asks for one,
 * and blocks until its line or end of file arrives.
 */
#include "e2e/support/helper_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kalmora::testing {

HelperProcess start_helper(std::vector<std::string> argv, bool quiet) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  bool reports = false;
  for (auto& arg : argv) reports |= arg.find("{fd}") != std::string::npos;
  for (auto& arg : argv)
    if (auto at = arg.find("{fd}"); at != std::string::npos)
      arg.replace(at, 4, std::to_string(fds[1]));
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  HelperProcess helper;
  helper.pid = fork();
  if (helper.pid == 0) {
    close(fds[0]);
    // Set in the child because fork clears this setting, while execvp keeps it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (quiet) {
      setpgid(0, 0);
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  // Without this, a helper that dies before reporting would leave the read below waiting forever,
  // as this process would still hold the pipe open.
  close(fds[1]);
  // Read only from a helper that reports: any other keeps the pipe open.
  char c;
  while (reports && helper.pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') helper.line += c;
  close(fds[0]);
  return helper;
}

}  // namespace kalmora::testing
