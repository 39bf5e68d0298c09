// Gives each end-to-end test process a display of its own (Xvfb with the
// openbox window manager) and a session bus of its own when
// KALMORA_E2E_OWN_DISPLAY is set, so tests that run side by side never see
// each other's windows, and no test reaches the desktop's session.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/private_bus.h"

namespace {

class PrivateDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!getenv("KALMORA_E2E_OWN_DISPLAY")) return;
    kalmora::testing::start_private_bus();
    // No accessibility bus: nothing in a test reads it, and its clients
    // would wait on it at exit.
    setenv("NO_AT_BRIDGE", "1", 1);
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test killed at its time-out leaves no server
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    wm_ = fork();
    if (wm_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(300000);  // let the window manager take the screen
  }

  void TearDown() override {
    for (pid_t pid : {wm_, xvfb_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
  }

 private:
  pid_t xvfb_ = -1, wm_ = -1;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

}  // namespace
