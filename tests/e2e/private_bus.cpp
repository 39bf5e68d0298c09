/*
 * Forks a dbus-daemon, reads its address back through a pipe and exports it for session bus
 * clients that start later.
 */
#include "tests/e2e/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kalmora::testing {

std::optional<std::string> start_private_bus(std::optional<std::string> config_file) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t daemon = fork();
  if (daemon == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Its own process group, and no hold on the test's output, which the
    // test runner waits to see closed.
    setpgid(0, 0);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // The pipe's write end stays open across exec, so the daemon can print to it by number.
    std::string print = "--print-address=" + std::to_string(fds[1]);
    std::string config = config_file ? "--config-file=" + *config_file : "--session";
    execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile", print.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy left open, a failed exec would never end the pipe and the read below would
  // block forever.
  close(fds[1]);
  std::string address;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(fds[0]);
  if (daemon < 0 || address.empty()) return std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return address;
}

}  // namespace kalmora::testing
