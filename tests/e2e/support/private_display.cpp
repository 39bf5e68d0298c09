// Gives each end-to-end test process a display of its own (Xvfb with the
// openbox window manager) and a session bus of its own when
// KALMORA_E2E_OWN_DISPLAY is set, so tests that run side by side never see
// each other's windows, and no test reaches the desktop's session.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/support/helper_process.h"
#include "e2e/support/private_bus.h"

namespace {

using kalmora::testing::HelperProcess;
using kalmora::testing::start_helper;

class PrivateDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!getenv("KALMORA_E2E_OWN_DISPLAY")) return;
    kalmora::testing::start_private_bus();
    // No accessibility bus: nothing in a test reads it, and its clients
    // would wait on it at exit.
    setenv("NO_AT_BRIDGE", "1", 1);
    HelperProcess xvfb = start_helper({"Xvfb", "-displayfd", "{fd}", "-screen", "0",
                                       "1920x1200x24", "-nolisten", "tcp"});
    xvfb_ = xvfb.pid;
    if (xvfb.line.empty()) return;
    setenv("DISPLAY", (":" + xvfb.line).c_str(), 1);
    wm_ = start_helper({"openbox", "--sm-disable"}).pid;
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
